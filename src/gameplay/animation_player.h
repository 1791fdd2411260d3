#pragma once
// Plays one animation clip on its object, looping or once; the clip's time advances with game
// time.
#include <string>

#include "platform/engine/component.h"

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds
};

enum class WrapMode { Once, Loop };

class AnimationPlayer : public engine::Component {
  public:
    AnimationClip clip;
    WrapMode wrapMode = WrapMode::Once;

    // Starts the clip from its beginning.
    void play();
    void stop() { playing_ = false; }
    bool isPlaying() const { return playing_; }
    // Seconds into the clip.
    float time() const { return time_; }

    void update() override;

  private:
    bool playing_ = false;
    float time_ = 0;
};
