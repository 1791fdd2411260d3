#include "frontend/window/game_window.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>
#ifdef __EMSCRIPTEN__
#include <emscripten/html5.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "frontend/hud/level_view.h"
#include "frontend/hud/view_overlay.h"
#include "frontend/render/first_person_scene.h"
#include "frontend/render/gl_api.h"
#include "frontend/window/png_file.h"
#include "frontend/window/widget_painter.h"
#include "platform/engine/log.h"
#include "platform/ui/rendering.h"

namespace frontend {

namespace {

constexpr const char* kTitle = "Squad Strike";
// Under the picture before anything is drawn.
const glm::vec3 kClear{0, 0, 0};
const ImU32 kSceneBackground = IM_COL32(30, 33, 40, 255);
// The OpenGL the game draws with: in the browser WebGL2, which is OpenGL ES 3.0.
#ifdef __EMSCRIPTEN__
constexpr int kGlProfile = SDL_GL_CONTEXT_PROFILE_ES;
constexpr int kGlMajor = 3, kGlMinor = 0;
const std::string kNeedsGl = "this game needs WebGL2";
#else
constexpr int kGlProfile = SDL_GL_CONTEXT_PROFILE_CORE;
constexpr int kGlMajor = 3, kGlMinor = 3;
const std::string kNeedsGl = "this game needs OpenGL 3.3 (core profile)";
#endif
// A screen that stands still is drawn again this often (a drawing of the menu costs the
// software renderer about 25 ms of CPU time; in a browser without a GPU, with its compositing,
// about 100 ms, and the page keeps showing its last picture by itself).
#ifdef __EMSCRIPTEN__
constexpr double kStillDrawPeriod = 5.0;
#else
constexpr double kStillDrawPeriod = 1.0;
#endif
// A turning 3D preview is drawn again, its box alone, at most this often, and no more often
// than keeps its drawing within this share of one core: the software renderer could not draw
// the turning menu at the display's rate within the tenth of a core an idle menu may take.
constexpr double kPreviewDrawPeriod = 1.0 / 20;
constexpr double kPreviewShare = 0.035;
// A focused field's caret shows for the first half of every second.
constexpr double kCaretPhase = 0.5;
std::string sdlError(const std::string& what) { return what + ": " + SDL_GetError(); }

// CPU seconds the process has used, all its threads (the software renderer's too). The browser
// has no CPU clock: there the page's own time, which runs on one thread, stands in for it.
double processSeconds() {
    timespec t{};
#ifdef __EMSCRIPTEN__
    clock_gettime(CLOCK_MONOTONIC, &t);
#else
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
#endif
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

void mix(std::size_t& h, std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); }
template <class T>
void mixValue(std::size_t& h, const T& v) {
    mix(h, std::hash<T>{}(v));
}
void mixVec(std::size_t& h, glm::vec4 v) {
    for (int i = 0; i < 4; ++i) mixValue(h, v[i]);
}

// Everything of the world that the widgets' drawing shows, folded into one number: a change
// of any of it changes the number (all but certainly).
std::size_t drawnWidgets(engine::World& world) {
    std::size_t h = std::hash<std::string>{}(world.sceneName());
    for (engine::GameObject* o : world.objects()) {
        if (!o->activeInHierarchy()) continue;
        for (const auto& c : o->components()) {
            const auto* w = dynamic_cast<const engine::Widget*>(c.get());
            if (!w || c->destroyed()) continue;
            mixValue(h, static_cast<const void*>(w));
            mixValue(h, c->enabled());
            const engine::ScreenRect r = w->rect();
            mixVec(h, {r.x, r.y, r.w, r.h});
            mixVec(h, w->color);
            mixVec(h, glm::vec4(o->transform().eulerAngles(), 0));
            if (const auto* t = dynamic_cast<const engine::Text*>(w)) {
                mixValue(h, t->text);
                mixValue(h, t->fontSize);
            } else if (const auto* b = dynamic_cast<const engine::Button*>(w)) {
                mixValue(h, b->label);
                mixValue(h, b->interactable);
            } else if (const auto* f = dynamic_cast<const engine::InputField*>(w)) {
                mixValue(h, f->text);
                mixValue(h, f->placeholder);
            } else if (const auto* g = dynamic_cast<const engine::Toggle*>(w)) {
                mixValue(h, g->isOn);
                mixValue(h, g->label);
                mixValue(h, g->interactable);
            } else if (const auto* i = dynamic_cast<const engine::Image*>(w)) {
                mixValue(h, i->picture);
            }
        }
    }
    return h;
}

// Keeps the drawing inside the previews' boxes, so that the rest of the canvas keeps the last
// frame's picture: the commands are played once for each box, clipped to it, with only the
// triangles that reach into it, which spares the software renderer most of the work. A model's
// drawing (a callback) clips itself to the command's box.
void keepToPreviews(ImDrawData& data, const std::vector<engine::ScreenRect>& rects,
                    const ScreenMapping& map) {
    std::vector<WindowBox> boxes;
    for (const engine::ScreenRect& r : rects) {
        const WindowBox box = map.boxOnScreen(r);
        boxes.push_back({glm::floor(box.min), glm::ceil(box.max)});
    }
    data.TotalIdxCount = 0;
    for (int i = 0; i < data.CmdListsCount; ++i) {
        ImDrawList& list = *data.CmdLists[i];
        ImVector<ImDrawIdx> indices;
        ImVector<ImDrawCmd> commands;
        for (const WindowBox& box : boxes)
            for (const ImDrawCmd& from : list.CmdBuffer) {
                ImDrawCmd cmd = from;
                cmd.ClipRect.x = std::max(cmd.ClipRect.x, box.min.x);
                cmd.ClipRect.y = std::max(cmd.ClipRect.y, box.min.y);
                cmd.ClipRect.z = std::min(cmd.ClipRect.z, box.max.x);
                cmd.ClipRect.w = std::min(cmd.ClipRect.w, box.max.y);
                if (cmd.ClipRect.z <= cmd.ClipRect.x || cmd.ClipRect.w <= cmd.ClipRect.y) continue;
                cmd.IdxOffset = unsigned(indices.Size);
                if (!cmd.UserCallback) {
                    for (unsigned t = from.IdxOffset; t + 2 < from.IdxOffset + from.ElemCount;
                         t += 3) {
                        const ImDrawIdx* tri = &list.IdxBuffer[int(t)];
                        glm::vec2 lo(std::numeric_limits<float>::max()), hi(-lo);
                        for (int k = 0; k < 3; ++k) {
                            const ImVec2 p = list.VtxBuffer[int(tri[k] + from.VtxOffset)].pos;
                            lo = glm::min(lo, glm::vec2(p.x, p.y));
                            hi = glm::max(hi, glm::vec2(p.x, p.y));
                        }
                        if (hi.x < cmd.ClipRect.x || lo.x > cmd.ClipRect.z ||
                            hi.y < cmd.ClipRect.y || lo.y > cmd.ClipRect.w)
                            continue;
                        for (int k = 0; k < 3; ++k) indices.push_back(tri[k]);
                    }
                    cmd.ElemCount = unsigned(indices.Size) - cmd.IdxOffset;
                    if (cmd.ElemCount == 0) continue;
                }
                commands.push_back(cmd);
            }
        list.IdxBuffer.swap(indices);
        list.CmdBuffer.swap(commands);
        data.TotalIdxCount += list.IdxBuffer.Size;
    }
}

bool hasLiveCamera(const engine::World& world) {
    for (const engine::GameObject* o : world.objects())
        if (o->activeInHierarchy())
            if (const auto* cam = o->getComponent<engine::Camera>();
                cam && cam->enabled() && !cam->destroyed())
                return true;
    return false;
}

}  // namespace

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
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = sdlError("cannot open a window");
        return nullptr;
    }
    w->sdlStarted_ = true;
    // Without a display SDL falls back to drawing into memory: the game would run unseen, at
    // full speed, for nobody. Only a caller who names that driver gets it.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && *asked)) {
        error = "no display to open a window on (set DISPLAY, or play with --headless)";
        return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kGlProfile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kGlMajor);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kGlMinor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    w->window_ =
        SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                         SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!w->window_) {
        error = sdlError("cannot open a window");
        return nullptr;
    }
    if (!w->createContext(error)) return nullptr;
    // The game plays on without sound where there is no sound device.
    w->audio_ = std::make_unique<AudioPlayer>(GAME_VOICE_DIR);
    if (std::string why; !w->audio_->open(why)) engine::Log::info(why);
    // Typing goes to an input field only while one is focused.
    SDL_StopTextInput();

    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    w->imguiStarted_ = true;
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // no layout file in the working folder
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    w->fonts_.load(io);
    if (!ImGui_ImplSDL2_InitForOpenGL(w->window_, w->context_) ||
        !ImGui_ImplOpenGL3_Init(GAME_GLSL_VERSION)) {
        error = "cannot set up drawing in the window";
        return nullptr;
    }
    return w;
}

bool GameWindow::createContext(std::string& error) {
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        error = kNeedsGl + ", which the graphics driver does not offer (" + SDL_GetError() + ")";
        return false;
    }
#ifndef __EMSCRIPTEN__
    // A driver may hand out a context of a lower version than asked for (a browser gives
    // WebGL2 or no context at all).
    const int version = epoxy_gl_version();
    if (version < kGlMajor * 10 + kGlMinor) {
        error = kNeedsGl + "; the graphics driver offers OpenGL " + std::to_string(version / 10) +
                "." + std::to_string(version % 10);
        return false;
    }
#endif
    // Shown at the display's rate where the driver can wait for it.
    SDL_GL_SetSwapInterval(1);
    scene_ = std::make_unique<SceneRenderer>();
    std::string why;
    if (!scene_->init(why)) {
        error = "cannot set up drawing in the window: " + why;
        return false;
    }
    preview_ = std::make_unique<MenuPreview>(*scene_);
    return true;
}

bool GameWindow::ensureCanvas(int width, int height) {
    if (canvas_.framebuffer && canvas_.width == width && canvas_.height == height) return true;
    releaseCanvas();
    canvasHolds_ = false;
    if (width <= 0 || height <= 0) return false;
    glGenFramebuffers(1, &canvas_.framebuffer);
    glGenRenderbuffers(1, &canvas_.color);
    glGenRenderbuffers(1, &canvas_.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, canvas_.color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, canvas_.depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, canvas_.framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, canvas_.color);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, canvas_.depth);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (!complete) {
        releaseCanvas();
        return false;
    }
    canvas_.width = width;
    canvas_.height = height;
    return true;
}

void GameWindow::releaseCanvas() {
    if (canvas_.framebuffer) glDeleteFramebuffers(1, &canvas_.framebuffer);
    if (canvas_.color) glDeleteRenderbuffers(1, &canvas_.color);
    if (canvas_.depth) glDeleteRenderbuffers(1, &canvas_.depth);
    canvas_ = {};
}

GameWindow::~GameWindow() {
    if (imguiStarted_) {
        if (ImGui::GetIO().BackendRendererUserData) ImGui_ImplOpenGL3_Shutdown();
        if (ImGui::GetIO().BackendPlatformUserData) ImGui_ImplSDL2_Shutdown();
        ImGui::DestroyContext();
    }
    if (cursorLocked_) SDL_SetRelativeMouseMode(SDL_FALSE);
    audio_.reset();
    preview_.reset();
    scene_.reset();
    if (context_) releaseCanvas();
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdlStarted_) SDL_Quit();
}

ScreenMapping GameWindow::mapping() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return ScreenMapping(float(w), float(h), safeArea_);
}

int GameWindow::refreshRate() const {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0)
        return mode.refresh_rate;
    return 60;
}

void GameWindow::pollEvents() {
    ScreenMapping map = mapping();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        eventsSinceDraw_ = true;
        ImGui_ImplSDL2_ProcessEvent(&e);
        if (e.type == SDL_QUIT ||
            (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE &&
             e.window.windowID == SDL_GetWindowID(window_)))
            closeRequested_ = true;
        if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
            map = mapping();
        world_.input().setScreenFit(map.fit());
        input_.handle(e, map);
    }
    world_.input().setScreenFit(map.fit());
    input_.finishEvents(map);
}

void GameWindow::step(float unscaledDelta) {
    pollEvents();
    if (closeRequested_) return;
    const std::string sceneBefore = world_.sceneName();
    const bool indicatorBefore = world_.platform().activityRunning;
    world_.frame(unscaledDelta);
    followPlatform(sceneBefore, indicatorBefore);
    audio_->update(world_);
    for (const std::string& clip : cues_.update(world_, input_.takeClicks()))
        audio_->playEffect(clip);
}

void GameWindow::followMouseLook(engine::PlatformState& platform) {
    const bool playing = firstPersonDrawn_ && world_.clock().timeScale() > 0;
    if (input_.takeMousePressOnNothing() && playing) platform.cursorLocked = true;
    if (!playing) platform.cursorLocked = false;
#ifdef __EMSCRIPTEN__
    // The browser grants the lock at the click's end and takes it back by itself (Escape).
    if (cursorLocked_) {
        EmscriptenPointerlockChangeEvent lock{};
        emscripten_get_pointerlock_status(&lock);
        if (lock.isActive)
            lockHeld_ = true;
        else if (lockHeld_)
            platform.cursorLocked = false;
    }
#endif
}

void GameWindow::followPlatform(const std::string& sceneBefore, bool indicatorBefore) {
    engine::PlatformState& platform = world_.platform();
    if (!platform.clipboardText.empty()) {
        SDL_SetClipboardText(platform.clipboardText.c_str());
        platform.clipboardText.clear();
    }
    if (mouseLook_) followMouseLook(platform);
    if (platform.cursorLocked != cursorLocked_) {
        cursorLocked_ = platform.cursorLocked;
        lockHeld_ = false;
        SDL_SetRelativeMouseMode(cursorLocked_ ? SDL_TRUE : SDL_FALSE);
    }
    if (!platform.activityRunning) {
        indicatorScene_.reset();
        return;
    }
    // Started in this frame: it belongs to the scene that ran the frame.
    if (!indicatorBefore || !indicatorScene_) indicatorScene_ = sceneBefore;
    if (*indicatorScene_ != world_.sceneName()) {
        platform.activityRunning = false;
        indicatorScene_.reset();
    }
}

bool GameWindow::wantsDraw() {
    const double now = world_.clock().unscaledTime();
    const std::size_t state = drawnWidgets(world_);
    const auto caretPhase = static_cast<long>(std::floor(now / kCaretPhase));
    const bool caretTurned = input_.focusedField() != nullptr && caretPhase != drawnCaretPhase_;
    const bool due = drawnAt_ < 0 || now - drawnAt_ >= kStillDrawPeriod;
    const bool wanted = eventsSinceDraw_ || state != drawnState_ || due || caretTurned ||
                        world_.platform().activityRunning || hasLiveCamera(world_);
    if (!wanted) {
        // Only the turning previews' boxes, at their own pace; the rest of the picture stays.
        if (now - previewDrawnAt_ < previewPeriod_ || shownModelRects(world_).empty()) return false;
        previewDrawnAt_ = now;
        previewsOnly_ = true;
        return true;
    }
    previewsOnly_ = false;
    previewDrawnAt_ = now;
    drawnState_ = state;
    drawnAt_ = now;
    drawnCaretPhase_ = caretPhase;
    eventsSinceDraw_ = false;
    return true;
}

void GameWindow::draw() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    ImGuiIO& io = ImGui::GetIO();
    int drawableW = 0, drawableH = 0;
    SDL_GL_GetDrawableSize(window_, &drawableW, &drawableH);
    // Only a screen with previews keeps its picture in the canvas; the others (a level's
    // first-person view) are drawn straight into the window, sparing them the copy.
    const std::vector<engine::ScreenRect> previews = shownModelRects(world_);
    const bool canvas = !previews.empty() && ensureCanvas(drawableW, drawableH);
    const bool previewsOnly = std::exchange(previewsOnly_, false) && canvas && canvasHolds_;
    canvasHolds_ = canvas;
    previewCostFrom_ = previewsOnly ? processSeconds() : -1;
    glBindFramebuffer(GL_FRAMEBUFFER, canvas ? canvas_.framebuffer : 0);
    glViewport(0, 0, drawableW, drawableH);
    if (!previewsOnly) {
        glClearColor(kClear.r, kClear.g, kClear.b, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    glm::vec2 size{io.DisplaySize.x, io.DisplaySize.y};
    ScreenMapping map(size.x, size.y, safeArea_);
    world_.input().setScreenFit(map.fit());
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    const double time = world_.clock().unscaledTime();

    // The level in first person over the whole window; the widgets keep to its edges.
    LevelContents level = LevelView::collect(world_);
    FirstPersonScene scene = FirstPersonScene::collect(world_, world_.platform(), level);
    const bool firstPerson = scene.camera.has_value();
    firstPersonDrawn_ = firstPerson;
    if (firstPerson && !previewsOnly) {
        scene_->draw(scene, glm::ivec4(0, 0, drawableW, drawableH), time);
    } else if (!firstPerson) {
        list.AddRectFilled(ImVec2(0, 0), ImVec2(size.x, size.y), kSceneBackground);
    }
    if (timed_) glFinish();
    const Clock::time_point sceneDone = Clock::now();

    if (firstPerson) {
        ViewOverlay::paintUnderWidgets(scene, scene_->feedback(), map, list, fonts_, time);
        if (!level.empty()) LevelView::paintMinimap(level, map, list, fonts_);
    }
    PaintContext context{map,  fonts_,     input_, world_.hitTest(world_.input().pointerPosition()),
                         time, firstPerson};
    preview_->beginFrame();
    context.model = [this](const engine::Image& image, const WindowBox& box, ImDrawList& into) {
        return preview_->paint(image, box, into);
    };
    WidgetPainter painter(context);
    painter.paintWidgets(world_, list);
    if (firstPerson)
        ViewOverlay::paintCrosshair(scene_->feedback(), map, *ImGui::GetForegroundDrawList());
    painter.paintActivityIndicator(world_.platform(), list);

    ImGui::Render();
    if (previewsOnly) keepToPreviews(*ImGui::GetDrawData(), previews, map);
    glViewport(0, 0, drawableW, drawableH);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    if (canvas) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, canvas_.framebuffer);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, drawableW, drawableH, 0, 0, drawableW, drawableH,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    if (timed_) glFinish();
    drawTimes_ = {seconds(sceneDone - start), seconds(Clock::now() - sceneDone)};
}

bool GameWindow::capture(const std::filesystem::path& file, std::string& error) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    if (w <= 0 || h <= 0) {
        error = "cannot read the window: it has no size";
        return false;
    }
    // OpenGL's rows run from the bottom; the picture's from the top.
    std::vector<unsigned char> flipped(std::size_t(w) * h * 3), pixels(flipped.size());
    while (glGetError() != GL_NO_ERROR) {
    }
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, flipped.data());
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        error = "cannot read the window: OpenGL error " + std::to_string(e);
        return false;
    }
    const std::size_t row = std::size_t(w) * 3;
    for (int y = 0; y < h; ++y)
        std::copy_n(&flipped[std::size_t(h - 1 - y) * row], row, &pixels[std::size_t(y) * row]);
    return writePng(file, w, h, pixels, error);
}

void GameWindow::present() {
    SDL_GL_SwapWindow(window_);
    if (previewCostFrom_ < 0) return;
    // What the previews' drawing cost, drawn and shown, sets their pace.
    const double cost = processSeconds() - previewCostFrom_ + unseenDrawCost_;
    previewCostFrom_ = -1;
    previewCost_ = previewCost_ < 0 ? cost : 0.8 * previewCost_ + 0.2 * cost;
    previewPeriod_ = std::max(kPreviewDrawPeriod, previewCost_ / kPreviewShare);
}

}  // namespace frontend
