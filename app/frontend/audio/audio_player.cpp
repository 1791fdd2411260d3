/*
 * Keeps mixer channels in step with the world's audio sources. update() matches each active source
 * with its Track from the last frame and starts or halts channels; start() gets the sound from
 * chunk(), which synthesises or loads a clip on first use and caches it. One-off effects share
 * start() and its per-frame duplicate check. Without an open device the bookkeeping goes on, but
 * no chunk is made and no channel is taken.
 */
#include "frontend/audio/audio_player.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "core/sound_volume.h"
#include "frontend/audio/audio_synth.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace frontend {

namespace {

constexpr int kChannels = 32;

// Maps 0..1 onto SDL_mixer's 0..MIX_MAX_VOLUME (128), so 0.5 gives 64.
int mixerLevel(float volume) { return int(std::lround(volume * MIX_MAX_VOLUME)); }

}  // namespace

void AudioPlayer::ChunkDeleter::operator()(Mix_Chunk* c) const { Mix_FreeChunk(c); }

AudioPlayer::AudioPlayer(std::filesystem::path voices) : voices_(std::move(voices)) {}

AudioPlayer::~AudioPlayer() {
    if (!open_) return;
    // Order matters: channels stop before their chunks are freed, and the chunks are freed while
    // the mixer is still open and samples_ still holds their memory.
    Mix_HaltChannel(-1);
    chunks_.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool AudioPlayer::open(std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("no sound: ") + SDL_GetError();
        return false;
    }
    if (Mix_OpenAudio(kSampleRate, AUDIO_S16SYS, 1, 1024) != 0) {
        error = std::string("no sound: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(kChannels);
    // update() may have stored a volume before the device was open; it is applied here.
    Mix_MasterVolume(mixerLevel(volume_));
    open_ = true;
    return true;
}

Mix_Chunk* AudioPlayer::chunk(const std::string& clip) {
    if (auto it = chunks_.find(clip); it != chunks_.end()) return it->second.get();
    Mix_Chunk* made = nullptr;
    std::vector<std::int16_t> samples = synthesize(clip);
    if (!samples.empty()) {
        // Mix_QuickLoad_RAW does not copy the samples, so they must stay in samples_ for as long
        // as the chunk exists. References into a std::map survive later insertions.
        std::vector<std::int16_t>& kept = samples_[clip] = std::move(samples);
        // The device may run at another rate or width than the synthesiser: let SDL convert.
        SDL_AudioCVT cvt;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, kSampleRate, format, Uint8(channels), rate) >=
            0) {
            const auto bytes = int(kept.size() * sizeof(std::int16_t));
            // SDL converts in place and may need len_mult times the input. For 1000 samples (2000
            // bytes) and a len_mult of 2, that is 4000 bytes, or 2001 elements with the spare one.
            std::vector<std::int16_t> buffer(
                (std::size_t(bytes) * std::size_t(std::max(cvt.len_mult, 1)) + 1) / 2 + 1);
            std::copy(kept.begin(), kept.end(), buffer.begin());
            cvt.buf = reinterpret_cast<Uint8*>(buffer.data());
            cvt.len = bytes;
            if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
                buffer.resize((std::size_t(cvt.needed ? cvt.len_cvt : bytes) + 1) / 2);
                kept = std::move(buffer);
                // The pointer is taken after the move into kept, because the chunk will go on
                // reading from that memory.
                made = Mix_QuickLoad_RAW(reinterpret_cast<Uint8*>(kept.data()),
                                         Uint32(cvt.needed ? cvt.len_cvt : bytes));
            }
        }
    } else {
        const std::filesystem::path file = voices_ / (clip + ".wav");
        made = Mix_LoadWAV(file.string().c_str());
        if (!made)
            engine::Log::info("no sound \"" + clip + "\" (" + file.string() +
                              "): " + Mix_GetError());
    }
    // A null result is cached too, so a missing clip is not searched for or logged again.
    auto& slot = chunks_[clip];
    slot.reset(made);
    return made;
}

int AudioPlayer::start(const std::string& clip, bool loop, float volume) {
    // Loops are exempt, so two looping sources with the same clip each get a channel.
    if (std::find(thisFrame_.begin(), thisFrame_.end(), clip) != thisFrame_.end() && !loop)
        return -1;
    thisFrame_.push_back(clip);
    // Recorded before the device check, so started() also fills up when the game runs silently.
    started_.push_back(clip);
    if (!open_) return -1;
    Mix_Chunk* c = chunk(clip);
    if (!c) return -1;
    // -1 as channel takes a free one; as loop count it repeats forever, while 0 plays once.
    const int channel = Mix_PlayChannel(-1, c, loop ? -1 : 0);
    if (channel < 0) return -1;  // every channel busy: this one is not heard
    Mix_Volume(channel, mixerLevel(std::clamp(volume, 0.0f, 1.0f)));
    channels_[channel] = clip;
    return channel;
}

void AudioPlayer::halt(int channel) {
    if (channel < 0) return;
    if (open_) Mix_HaltChannel(channel);
    channels_.erase(channel);
}

void AudioPlayer::playEffect(const std::string& clip) {
    if (!paused_) start(clip, false, 1.0f);
}

std::vector<std::string> AudioPlayer::sounding() const {
    std::vector<std::string> now;
    for (const auto& [channel, clip] : channels_)
        if (!open_ || Mix_Playing(channel)) now.push_back(clip);
    return now;
}

void AudioPlayer::update(engine::World& world) {
    // Cleared here, so effects played after this call are checked against the clips its sources
    // started as well as against each other.
    thisFrame_.clear();
    const bool pause = world.platform().audioPaused;
    if (pause != paused_ && open_) {
        if (pause)
            Mix_Pause(-1);
        else
            Mix_Resume(-1);
    }
    paused_ = pause;
    // The settings change the volume at any moment: what already sounds follows at once.
    if (const float volume = sound_volume::level(); volume != volume_) {
        volume_ = volume;
        if (open_) Mix_MasterVolume(mixerLevel(volume_));
    }
    // A channel whose clip has ended is free again.
    for (auto it = channels_.begin(); it != channels_.end();)
        it = open_ && !Mix_Playing(it->first) ? channels_.erase(it) : std::next(it);

    std::map<const engine::AudioSource*, Track> seen;
    for (engine::AudioSource* s : world.findObjectsOfType<engine::AudioSource>()) {
        if (s->destroyed() || !s->isActiveAndEnabled()) continue;
        auto it = tracks_.find(s);
        // The address alone does not identify a source: the stored Track is reused only if its
        // handle still yields this same object.
        Track track = it != tracks_.end() && it->second.source.get() == s
                          ? it->second
                          : Track{engine::handle(*s), s->clip, 0, -1};
        const bool fresh = it == tracks_.end() || it->second.source.get() != s;
        if (it != tracks_.end()) tracks_.erase(it);
        // During a pause the track is left as it was, so a play count that changes meanwhile shows
        // up as a restart on the first unpaused frame.
        if (!pause) {
            // Comparing play counts catches a source played again while still sounding, which
            // isPlaying() alone would not show.
            const bool restarted = fresh ? s->isPlaying() : s->plays() != track.plays;
            if (!s->isPlaying()) {
                halt(track.channel);
                track.channel = -1;
            } else if (restarted || s->clip != track.clip) {
                halt(track.channel);
                track.channel = start(s->clip, s->loop, s->volume);
            }
            track.plays = s->plays();
            track.clip = s->clip;
        }
        seen[s] = track;
    }
    // Sources hidden or gone since the last frame fall silent.
    for (auto& [source, track] : tracks_) halt(track.channel);
    tracks_ = std::move(seen);
}

}  // namespace frontend
