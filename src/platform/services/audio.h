#pragma once
// Audio sources. The headless world keeps their state; the front end may make them heard.
#include <string>

#include "platform/engine/component.h"

namespace engine {

class AudioSource : public Component {
  public:
    std::string clip;
    bool loop = false;
    float volume = 1.0f;
    bool playOnAwake = false;

    void play();
    void stop() { playing_ = false; }
    // How often play() (or play on awake) started the clip: a front end that hears the clip
    // starts it again when this grows.
    unsigned long plays() const { return plays_; }
    // Playing and not held by the global audio pause.
    bool isPlaying() const;
    void awake() override;

  private:
    bool playing_ = false;
    unsigned long plays_ = 0;
};

}  // namespace engine
