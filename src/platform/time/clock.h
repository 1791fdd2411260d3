#pragma once
// The frame clock: scaled game time, unscaled real time and the fixed physics step.

namespace engine {

class FrameClock {
  public:
    // Game-time seconds of this frame (0 while the time scale is 0).
    float deltaTime() const { return delta_; }
    float unscaledDeltaTime() const { return unscaledDelta_; }
    double time() const { return time_; }
    double unscaledTime() const { return unscaledTime_; }
    long frameCount() const { return frames_; }

    float timeScale() const { return timeScale_; }
    // Applies from the next frame: this frame's delta time is already fixed.
    void setTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }

    float fixedDeltaTime() const { return fixedDelta_; }
    void setFixedDeltaTime(float step) { fixedDelta_ = step > 0 ? step : fixedDelta_; }

    void beginFrame(float unscaledDelta) {
        unscaledDelta_ = unscaledDelta < 0 ? 0 : unscaledDelta;
        delta_ = unscaledDelta_ * timeScale_;
        time_ += delta_;
        unscaledTime_ += unscaledDelta_;
        ++frames_;
    }

  private:
    float delta_ = 0;
    float unscaledDelta_ = 0;
    double time_ = 0;
    double unscaledTime_ = 0;
    long frames_ = 0;
    float timeScale_ = 1;
    float fixedDelta_ = 0.02f;
};

}  // namespace engine
