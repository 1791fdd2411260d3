#include "platform/services/audio.h"

#include "platform/engine/world.h"

namespace engine {

void AudioSource::play() { playing_ = true; }

bool AudioSource::isPlaying() const { return playing_ && !world().platform().audioPaused; }

void AudioSource::awake() {
    if (playOnAwake) playing_ = true;
}

}  // namespace engine
