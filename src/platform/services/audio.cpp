/*
 * Counts every start, and reports a source as playing only while the world's audio is unpaused.
 */
#include "platform/services/audio.h"

#include "platform/engine/world.h"

namespace engine {

void AudioSource::play() {
    playing_ = true;
    ++plays_;
}

bool AudioSource::isPlaying() const { return playing_ && !world().platform().audioPaused; }

void AudioSource::awake() {
    if (playOnAwake) play();
}

}  // namespace engine
