/*
 * Adds frame time to the clip's time while it plays, then wraps or stops it at the end.
 */
#include "gameplay/animation_player.h"

#include <cmath>

#include "platform/engine/world.h"

void AnimationPlayer::play() {
    playing_ = true;
    time_ = 0;
}

void AnimationPlayer::update() {
    if (!playing_) return;
    time_ += world().clock().deltaTime();
    if (time_ < clip.length) return;
    if (wrapMode == WrapMode::Loop && clip.length > 0) {
        // The overshoot is kept: 1.3 s into a 1 s clip continues at 0.3 s.
        time_ = std::fmod(time_, clip.length);
    } else {
        // A clip played once ends on its last pose.
        time_ = clip.length;
        playing_ = false;
    }
}
