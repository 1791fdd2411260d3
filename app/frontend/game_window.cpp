/*
 * Puts the world on screen through SDL and ImGui: a window is opened, each frame feeds input to
 * the world and advances it, and the result is drawn into the renderer. The caller steps first,
 * then draws, then either presents the picture or captures it. Drawing only fills the back buffer,
 * so nothing is visible until it is presented, and a capture has to come between the two. The
 * window also follows requests the world leaves in its platform state, such as locking the cursor.
 * What was started is recorded in members, so a half-opened window can be torn down.
 */
#include "frontend/game_window.h"

#include <imgui.h>
#include <imgui_impl_sdl.h>
#include <imgui_impl_sdlrenderer.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/level_view.h"
#include "frontend/png_file.h"
#include "frontend/widget_painter.h"

namespace frontend {

namespace {

constexpr const char* kTitle = "Squad Strike";
// Around the reference screen when the window's shape differs from it.
constexpr SDL_Color kLetterbox{0, 0, 0, 255};
const ImU32 kSceneBackground = IM_COL32(30, 33, 40, 255);

// SDL keeps only its latest error text, so call this straight after the call that failed, before
// other SDL calls can replace it.
std::string sdlError(const std::string& what) { return what + ": " + SDL_GetError(); }

}  // namespace

// Each failure fills `error` and returns null; the destructor of `w` then undoes just the steps
// that had succeeded.
std::unique_ptr<GameWindow> GameWindow::open(engine::World& world, int width, int height,
                                             std::string& error) {
    if (width <= 0 || height <= 0) {
        error = "the window size must be positive, not " + std::to_string(width) + " x " +
                std::to_string(height);
        return nullptr;
    }
    std::unique_ptr<GameWindow> w(new GameWindow(world));
    // Touches come as finger events; SDL's mouse copies of them would click twice.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    // SDL reads this hint when a texture is created, so it is set before the renderer and the font
    // texture exist.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = sdlError("cannot open a window");
        return nullptr;
    }
    // Set only after SDL_Init succeeds, because the destructor calls SDL_Quit on the strength of
    // it.
    w->sdlStarted_ = true;
    // Without a display SDL falls back to drawing into memory: the game would run unseen, at
    // full speed, for nobody. Only a caller who names that driver gets it.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // With the variable unset or empty, landing on "dummy" is an error; with SDL_VIDEODRIVER=dummy
    // it is accepted.
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        error = "no display to open a window on (set DISPLAY, or play with --headless)";
        return nullptr;
    }
    w->window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                  height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        error = sdlError("cannot open a window");
        return nullptr;
    }
    w->renderer_ =
        SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    // The software fallback asks for no vertical sync, so pacing is then left to the caller's
    // frame loop.
    if (!w->renderer_) w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!w->renderer_) {
        error = sdlError("cannot draw into the window");
        return nullptr;
    }
    // Typing goes to an input field only while one is focused.
    SDL_StopTextInput();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    w->imguiStarted_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no layout file in the working folder
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    // Fonts go into the atlas before the first frame, when the renderer backend turns the atlas
    // into a texture.
    w->fonts_.load(io);
    if (!ImGui_ImplSDL2_InitForSDLRenderer(w->window_) ||
        !ImGui_ImplSDLRenderer_Init(w->renderer_)) {
        error = "cannot set up drawing in the window";
        return nullptr;
    }
    return w;
}

// Tears down in reverse order of opening: the backends need the ImGui context, and the renderer
// belongs to the window.
GameWindow::~GameWindow() {
    if (imguiStarted_) {
        // The backend pointers are null for a backend that was not initialised, which happens when
        // opening failed halfway.
        if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplSDLRenderer_Shutdown();
        if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (cursorLocked_) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

// Uses window units, as SDL mouse events do, and not pixels, which can be more numerous on a
// high-density display.
ScreenMapping GameWindow::mapping() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return ScreenMapping(float(w), float(h));
}

int GameWindow::refreshRate() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    // SDL reports a rate of 0 when it is unknown. The frame loop divides by the result, so 60
    // stands in for that and for a failed query.
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void GameWindow::pollEvents() {
    ScreenMapping map = mapping();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
             e.window.windowID == SDL_GetWindowID(window_)))
            closeRequested_ = true;
        // Later events in the same batch are placed by the new size: a click queued after a resize
        // must not use the old mapping.
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            map = mapping();
        input_.handle(e, map);
    }
    input_.finishEvents(map);
}

// Once closing is requested the world does not run another frame.
void GameWindow::step(float unscaledDelta) {
    pollEvents();
    if (closeRequested_) return;
    // Both values are taken before the frame, since the frame itself may change the scene or start
    // the indicator.
    const std::string sceneBefore = world_.sceneName();
    const bool indicatorBefore = world_.platform().activityRunning;
    world_.frame(unscaledDelta);
    followPlatform(sceneBefore, indicatorBefore);
}

void GameWindow::followPlatform(const std::string& sceneBefore, bool indicatorBefore) {
    engine::PlatformState& platform = world_.platform();
    // SDL is called only when the wish changes, not every frame.
    if (platform.cursorLocked != cursorLocked_) {
        cursorLocked_ = platform.cursorLocked;
        SDL_SetRelativeMouseMode(cursorLocked_ ? SDL_TRUE : SDL_FALSE);
    }
    if (!platform.activityRunning) {
        indicatorScene_.reset();
        return;
    }
    // Started in this frame: it belongs to the scene that ran the frame.
    if (!indicatorBefore || !indicatorScene_) indicatorScene_ = sceneBefore;
    // If scene A starts the indicator and the same frame moves on to B, the record says A and the
    // world says B, so it stops at once. If A stays, it runs until a later frame leaves A.
    if (*indicatorScene_ != world_.sceneName()) {
        platform.activityRunning = false;
        indicatorScene_.reset();
    }
}

void GameWindow::draw() {
    // The backends go first because they supply the display size and input that ImGui::NewFrame
    // works with.
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    ImGuiIO& io = ImGui::GetIO();
    glm::vec2 size{io.DisplaySize.x, io.DisplaySize.y};
    ScreenMapping map(size.x, size.y);
    ImDrawList& list = *ImGui::GetBackgroundDrawList();

    LevelContents level = LevelView::collect(world_);
    if (level.empty()) {
        // The reference screen's y grows upwards, so its top left corner is at the full height.
        glm::vec2 tl = map.toWindow({0, engine::kScreenHeight});
        glm::vec2 br = map.toWindow({engine::kScreenWidth, 0});
        list.AddRectFilled(ImVec2(tl.x, tl.y), ImVec2(br.x, br.y), kSceneBackground);
    } else {
        LevelView::paint(level, world_.platform(), list, size, fonts_);
    }

    PaintContext context{map, fonts_, input_, world_.hitTest(world_.input().pointerPosition()),
                         world_.clock().unscaledTime()};
    WidgetPainter painter(context);
    // The list paints in order, so widgets cover the level and the indicator covers the widgets.
    painter.paintWidgets(world_, list);
    painter.paintActivityIndicator(world_.platform(), list);

    ImGui::Render();
    SDL_SetRenderDrawColor(renderer_, kLetterbox.r, kLetterbox.g, kLetterbox.b, kLetterbox.a);
    SDL_RenderClear(renderer_);
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
}

bool GameWindow::capture(const std::filesystem::path& file, std::string& error) {
    int w = 0, h = 0;
    // The size is asked in pixels, which may exceed the window size given to `open`.
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
        error = sdlError("cannot read the window");
        return false;
    }
    // Three bytes per pixel and no row padding: 1280 x 720 takes 2,764,800 bytes. The cast comes
    // first so the product is not computed in int.
    std::vector<unsigned char> pixels(std::size_t(w) * h * 3);
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGB24, pixels.data(), w * 3) !=
        0) {
        error = sdlError("cannot read the window");
        return false;
    }
    return writePng(file, w, h, pixels, error);
}

void GameWindow::present() { SDL_RenderPresent(renderer_); }

}  // namespace frontend
