#pragma once
// The game's window: SDL2 for the window and events, OpenGL 3.3 (core profile) for drawing, the
// level in first person from the scene's camera and Dear ImGui for the widgets, shapes and text
// over it. Mesa's software renderer serves it where there is no GPU. It feeds the window's input
// to the world and draws the world's level and widgets.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frontend/art/font_set.h"
#include "frontend/audio/audio_cues.h"
#include "frontend/audio/audio_player.h"
#include "frontend/render/menu_preview.h"
#include "frontend/render/scene_renderer.h"
#include "frontend/window/input_bridge.h"
#include "frontend/window/screen_mapping.h"
#include "platform/engine/world.h"

namespace frontend {

class GameWindow {
  public:
    // Opens a resizable window of that size; nullptr with `error` set when it cannot (no
    // display, or no OpenGL 3.3).
    static std::unique_ptr<GameWindow> open(engine::World& world, int width, int height,
                                            std::string& error);
    ~GameWindow();
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    // One frame of the game: the window's events become input, then the world runs a frame.
    // Nothing runs once the window has been asked to close.
    void step(float unscaledDelta);
    // The player closed the window (or the desktop asked it to quit).
    bool closeRequested() const { return closeRequested_; }
    InputBridge& input() { return input_; }

    // Draws the world as it is now into the window's back buffer; present() shows it.
    void draw();
    // Whether this frame needs drawing: input arrived, something drawn changed, or something
    // moves by itself (the first-person view, the activity indicator, a focused field's caret).
    // A screen that stands still is drawn again only once a second, so an idle menu leaves
    // the machine alone; while a 3D preview turns on it, only the preview's box is drawn
    // again, a few times a second.
    bool wantsDraw();
    // How long the last draw() took, in seconds: the first-person scene and the widgets over
    // it. Measured only while `timed` is set, which waits for the drawing to finish at each
    // stage (slower, so only for measuring).
    struct DrawTimes {
        double scene = 0;
        double widgets = 0;
    };
    void setTimed(bool timed) { timed_ = timed; }
    // What showing a drawn picture costs beyond what this process can measure, in CPU seconds
    // (a browser that draws in software, in a process of its own): the previews' pace counts it.
    void setUnseenDrawCost(double seconds) { unseenDrawCost_ = seconds; }
    // Mouse look for a mouse without a drag (a desktop browser): in first person a click on the
    // open view locks the pointer, the mouse then turns the view and its button fires; the lock
    // ends with the level, at a pause, or when the browser ends it (Escape).
    void setMouseLook(bool on) { mouseLook_ = on; }
    DrawTimes lastDrawTimes() const { return drawTimes_; }
    // Writes what draw() drew as a PNG.
    bool capture(const std::filesystem::path& file, std::string& error);
    void present();

    // The display's refresh rate, 60 when it does not say.
    int refreshRate() const;
    SDL_Window* sdlWindow() const { return window_; }
    // What the game has asked to hear.
    const AudioPlayer& audio() const { return *audio_; }
    ScreenMapping mapping() const;
    // The parts of the window to keep the controls and texts clear of (a phone's notch and
    // rounded corners); none unless set.
    void setSafeArea(SafeArea insets) {
        if (insets == safeArea_) return;
        safeArea_ = insets;
        eventsSinceDraw_ = true;  // everything at an edge moves
    }
    const FontSet& fonts() const { return fonts_; }

  private:
    explicit GameWindow(engine::World& world) : world_(world), input_(world) {}
    bool createContext(std::string& error);
    void pollEvents();
    void followPlatform(const std::string& sceneBeforeFrame, bool indicatorBeforeFrame);
    void followMouseLook(engine::PlatformState& platform);
    // The picture is drawn into an offscreen canvas that keeps it between frames, so that a
    // frame may draw only part of it; present() shows the canvas. False when the driver cannot
    // make one: every frame is then drawn whole into the window.
    bool ensureCanvas(int width, int height);
    void releaseCanvas();

    engine::World& world_;
    InputBridge input_;
    std::unique_ptr<AudioPlayer> audio_;  // goes before SDL
    AudioCues cues_;
    FontSet fonts_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::unique_ptr<SceneRenderer> scene_;  // goes before the context it lives in
    std::unique_ptr<MenuPreview> preview_;
    struct Canvas {
        GLuint framebuffer = 0, color = 0, depth = 0;
        int width = 0, height = 0;
    } canvas_;
    // The next draw() need only draw again the boxes of the turning previews.
    bool previewsOnly_ = false;
    // The canvas holds the whole of the last frame.
    bool canvasHolds_ = false;
    bool timed_ = false;
    SafeArea safeArea_;
    DrawTimes drawTimes_;
    bool sdlStarted_ = false;
    bool imguiStarted_ = false;
    bool closeRequested_ = false;
    bool cursorLocked_ = false;
    bool mouseLook_ = false;
    bool lockHeld_ = false;          // the pointer lock asked for has been granted
    bool firstPersonDrawn_ = false;  // the last picture was the first-person view
    // The scene in which the activity indicator was started: the indicator is taken away once
    // another scene is shown.
    std::optional<std::string> indicatorScene_;
    // What the last drawn frame showed, and when (unscaled seconds).
    std::size_t drawnState_ = 0;
    double drawnAt_ = -1;
    double previewDrawnAt_ = -1;
    // The previews' pace (seconds between their drawings) and what one drawing costs (CPU
    // seconds, averaged); the process's CPU time when the one under way began.
    double previewPeriod_ = 1.0 / 20;
    double previewCost_ = -1;
    double previewCostFrom_ = -1;
    double unseenDrawCost_ = 0;
    long drawnCaretPhase_ = -1;
    bool eventsSinceDraw_ = true;
};

}  // namespace frontend
