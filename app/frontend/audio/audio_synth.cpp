/*
 * Builds sound clips from arithmetic alone. burst() makes filtered noise and tone() a gliding
 * sine; mixIn() adds them together at time offsets, and the recipes in makers() combine them under
 * clip names. synthesize() runs one recipe in floating point, then scales the finished mix to
 * 16-bit mono. Recipes may exceed 1.0 freely, since only the relative gains of their layers
 * survive that scaling.
 */
#include "frontend/audio/audio_synth.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>

namespace frontend {

namespace {

using Samples = std::vector<float>;
constexpr float kTau = 2 * std::numbers::pi_v<float>;

// A small fixed-seed noise source, so every run makes the same clip.
class Noise {
  public:
    explicit Noise(std::uint32_t seed) : state_(seed) {}
    float next() {
        // Unsigned overflow wraps by definition and is part of the generator, so the sequence is
        // the same on every platform.
        state_ = state_ * 1664525u + 1013904223u;
        // The shift drops the weaker low bits. The remaining 24 bits fit a float exactly and,
        // divided by 2^23, span 0 to just under 2, so the result lies in [-1, 1).
        return float(state_ >> 8) / float(1u << 23) - 1.0f;
    }

  private:
    std::uint32_t state_;
};

std::size_t count(float seconds) { return std::size_t(seconds * kSampleRate); }

// Noise through a one-pole low-pass (`tone` 0..1: dull to bright), with an exponential decay.
Samples burst(float seconds, float decay, float tone, std::uint32_t seed) {
    Samples out(count(seconds));
    Noise noise(seed);
    float low = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kSampleRate;
        // Moves a fraction of the way to each new noise value: a tone of 1 passes the noise
        // unchanged, and small values smooth it into a rumble.
        low += tone * (noise.next() - low);
        // Decay is a rate per second: 60 over 0.05 s leaves e^-3, about 5 percent.
        out[i] = low * std::exp(-t * decay);
    }
    return out;
}

// A tone that glides from `from` to `to` Hz, with an attack and an exponential decay.
Samples tone(float seconds, float from, float to, float decay, float attack = 0.004f) {
    Samples out(count(seconds));
    float phase = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = float(i) / kSampleRate;
        const float f = from + (to - from) * t / seconds;
        // Phase is accumulated step by step, so a changing frequency bends the wave without jumps.
        phase += kTau * f / kSampleRate;
        // The attack ramp starts at zero, which avoids a click at the onset.
        const float env = std::min(1.0f, t / attack) * std::exp(-t * decay);
        out[i] = std::sin(phase) * env;
    }
    return out;
}

Samples& mixIn(Samples& into, const Samples& add, float gain, float at = 0) {
    const std::size_t start = count(at);
    // The target grows to hold a late layer and is never shortened, so callers needing an exact
    // length resize afterwards.
    if (into.size() < start + add.size()) into.resize(start + add.size(), 0);
    for (std::size_t i = 0; i < add.size(); ++i) into[start + i] += add[i] * gain;
    return into;
}

// `base` with `add` mixed in from `at` seconds on.
Samples layer(Samples base, const Samples& add, float gain, float at = 0) {
    // Taking base by value lets a recipe pass a temporary, which mixIn's reference parameter would
    // refuse.
    return mixIn(base, add, gain, at);
}

Samples gunshot(float length, float decay, float tone, float thump, std::uint32_t seed) {
    Samples s = burst(length, decay, tone, seed);
    // The parameter named tone hides the function, hence the qualified call. The thump falls to 40
    // percent of its pitch, from 180 to 72 Hz for the pistol.
    return mixIn(s, frontend::tone(length, thump, thump * 0.4f, decay * 0.8f), 0.6f);
}

Samples reload() {
    Samples s = burst(0.05f, 60, 0.9f, 11);
    // A second clack at 0.35 s and a short ring at 0.37 s extend the clip from 0.05 to about 0.42
    // s.
    mixIn(s, burst(0.06f, 50, 0.8f, 12), 0.9f, 0.35f);
    return mixIn(s, tone(0.05f, 1800, 1500, 60), 0.4f, 0.37f);
}

Samples explosion() {
    Samples s = burst(1.6f, 3, 0.08f, 21);
    mixIn(s, tone(1.2f, 70, 30, 3), 0.8f);
    return mixIn(s, burst(0.2f, 20, 0.6f, 22), 0.5f);
}

// Notes as semitones from A 220 Hz, each `beat` seconds, repeated into a loop of `bars`.
Samples melody(const std::vector<int>& notes, float beat, float decay, int voices) {
    Samples s;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        // Twelve semitones double the frequency: 0 is 220 Hz, 12 is 440 Hz and -12 is 110 Hz.
        const float f = 220.0f * std::pow(2.0f, float(notes[i]) / 12.0f);
        // Each note lasts one and a half beats and so rings into the next; the resize below cuts
        // the last note's overhang.
        Samples note = tone(beat * 1.5f, f, f, decay, 0.01f);
        // Extra voices are overtones: with three voices, 2f is added at 0.3 and 3f at 0.15.
        for (int v = 1; v < voices; ++v)
            mixIn(note, tone(beat * 1.5f, f * float(v + 1), f * float(v + 1), decay * 1.5f),
                  0.3f / float(v));
        mixIn(s, note, 0.35f, beat * float(i));
    }
    s.resize(count(beat * float(notes.size())));  // an exact loop
    return s;
}

Samples menuMusic() {
    Samples s = melody({0, 7, 12, 7, 3, 10, 15, 10, 5, 12, 17, 12, 7, 14, 19, 14}, 0.3f, 2, 2);
    // Eight notes of 0.6 s last 4.8 s, the same as sixteen of 0.3 s, so the bass does not lengthen
    // the loop.
    Samples bass = melody({-12, -12, -9, -9, -7, -7, -5, -5}, 0.6f, 1.5f, 1);
    return mixIn(s, bass, 0.7f);
}

Samples levelMusic() {
    Samples s = melody({0, 0, 3, 0, 5, 3, 0, -2, 0, 0, 3, 0, 7, 5, 3, 2}, 0.2f, 6, 3);
    Samples drums;
    // Even steps are a falling drum tone, odd ones a noise tick with its own seed.
    for (int i = 0; i < 16; ++i)
        mixIn(drums, i % 2 ? burst(0.08f, 40, 0.9f, 31 + i) : tone(0.15f, 110, 45, 18), 0.5f,
              0.2f * float(i));
    // The last tick ends at 3.08 s; padding brings the drums to the melody's 3.2 s.
    drums.resize(s.size());
    return mixIn(s, drums, 0.8f);
}

const std::map<std::string, std::function<Samples()>, std::less<>>& makers() {
    // std::less<> allows lookup by string_view without building a string. The table holds
    // functions, so a clip costs nothing until it is asked for.
    static const std::map<std::string, std::function<Samples()>, std::less<>> m = {
        {"gun_pistol", [] { return gunshot(0.25f, 22, 0.5f, 180, 1); }},
        {"gun_ak47", [] { return gunshot(0.22f, 24, 0.55f, 120, 9); }},
        {"gun_m416", [] { return gunshot(0.2f, 28, 0.6f, 140, 2); }},
        {"gun_mp5", [] { return gunshot(0.16f, 34, 0.7f, 200, 3); }},
        {"gun_sniper", [] { return gunshot(0.7f, 7, 0.35f, 90, 4); }},
        {"enemy_shot", [] { return gunshot(0.3f, 14, 0.3f, 70, 11); }},
        {"reload", reload},
        {"grenade_throw", [] { return burst(0.25f, 10, 0.15f, 5); }},
        {"explosion", explosion},
        {"hit", [] { return layer(burst(0.08f, 45, 0.4f, 6), tone(0.08f, 320, 200, 40), 0.5f); }},
        {"kill",
         [] { return layer(tone(0.35f, 660, 660, 8), tone(0.3f, 990, 990, 9), 0.6f, 0.08f); }},
        {"player_hit",
         [] { return layer(tone(0.3f, 160, 60, 10), burst(0.2f, 20, 0.3f, 7), 0.6f); }},
        {"footstep", [] { return burst(0.09f, 50, 0.12f, 8); }},
        {"click", [] { return tone(0.05f, 1400, 900, 70, 0.001f); }},
        {"reward",
         [] {
             // Three rising notes start 0.1 s apart and overlap, 0.6 s in all.
             Samples s = tone(0.2f, 523, 523, 10);
             mixIn(s, tone(0.2f, 659, 659, 10), 1, 0.1f);
             return mixIn(s, tone(0.4f, 784, 784, 6), 1, 0.2f);
         }},
        {"coin",
         [] { return layer(tone(0.08f, 988, 988, 20), tone(0.3f, 1319, 1319, 10), 1, 0.07f); }},
        {"menu_music", menuMusic},
        {"level_music", levelMusic},
    };
    return m;
}

}  // namespace

std::vector<std::int16_t> synthesize(std::string_view clip) {
    auto it = makers().find(clip);
    // An empty result tells AudioPlayer::chunk to look for a recorded voice file instead.
    if (it == makers().end()) return {};
    const Samples s = it->second();
    float peak = 0;
    for (float v : s) peak = std::max(peak, std::abs(v));
    // The loudest sample lands at 0.8 of full scale, about 26214, so rounding cannot overflow 16
    // bits. A silent clip gets gain 0 instead of a division by zero.
    const float gain = peak > 0 ? 0.8f / peak : 0;
    std::vector<std::int16_t> out(s.size());
    std::transform(s.begin(), s.end(), out.begin(),
                   [&](float v) { return std::int16_t(std::lround(v * gain * 32767)); });
    return out;
}

const std::vector<std::string_view>& synthesizedClips() {
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> n;
        // The views point at keys of the static map in makers(), which is never changed, so they
        // stay valid; they come out in sorted order.
        for (const auto& [name, make] : makers()) n.push_back(name);
        return n;
    }();
    return names;
}

}  // namespace frontend
