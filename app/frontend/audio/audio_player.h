#pragma once
// Makes the world heard through SDL2_mixer: every audio source that plays is started on a
// channel of its own (looping when the source loops), stopped when the source stops, is hidden
// or goes, and held while the game's global audio pause is on. Effects the game does not give a
// source of their own (shots, hits, steps) come in through playEffect. Everything heard is scaled
// by the player's saved sound volume. Clips are made by the synthesiser, or are voice lines
// spoken into WAV files at build time.
#include <SDL_mixer.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/handle.h"
#include "platform/engine/world.h"
#include "platform/services/audio.h"

namespace frontend {

class AudioPlayer {
  public:
    // `voices`: the folder of the spoken clips (<clip>.wav).
    explicit AudioPlayer(std::filesystem::path voices);
    ~AudioPlayer();
    AudioPlayer(const AudioPlayer&) = delete;
    AudioPlayer& operator=(const AudioPlayer&) = delete;

    // Opens the sound device; false with `error` set when there is none (the game then plays
    // silently, keeping its record all the same).
    bool open(std::string& error);
    bool isOpen() const { return open_; }

    // After each frame of the world: what its sources and its audio pause ask for.
    void update(engine::World& world);
    // A one-off effect; dropped while the audio is paused.
    void playEffect(const std::string& clip);

    // Every clip started so far, in order, and the clips sounding now.
    const std::vector<std::string>& started() const { return started_; }
    std::vector<std::string> sounding() const;
    bool paused() const { return paused_; }
    // The sound volume last handed to the mixer, 0 to 1, for music and effects alike.
    float volume() const { return volume_; }

  private:
    struct Track {
        engine::Handle<engine::AudioSource> source;
        std::string clip;
        unsigned long plays = 0;
        int channel = -1;
    };
    struct ChunkDeleter {
        void operator()(Mix_Chunk* c) const;
    };
    // The clip's sound, loaded or made once; nullptr (logged once) when there is no such clip.
    Mix_Chunk* chunk(const std::string& clip);
    int start(const std::string& clip, bool loop, float volume);
    void halt(int channel);

    std::filesystem::path voices_;
    bool open_ = false;
    bool paused_ = false;
    float volume_ = 1.0f;
    std::map<const engine::AudioSource*, Track> tracks_;
    std::map<std::string, std::unique_ptr<Mix_Chunk, ChunkDeleter>> chunks_;
    std::map<std::string, std::vector<std::int16_t>> samples_;  // the chunks' memory
    std::map<int, std::string> channels_;                       // what each channel plays
    std::vector<std::string> started_;
    std::vector<std::string> thisFrame_;  // one start of a clip per frame is enough
};

}  // namespace frontend
