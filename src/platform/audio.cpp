/*
 * Keeps a playing flag that the platform-wide pause masks without clearing, so isPlaying turns
 * true again afterwards.
 */
#include "platform/audio.h"

#include "platform/world.h"

namespace engine {

void AudioSource::play() { playing_ = true; }

bool AudioSource::isPlaying() const { return playing_ && !world().platform().audioPaused; }

void AudioSource::awake() {
    if (playOnAwake) playing_ = true;
}

}  // namespace engine
