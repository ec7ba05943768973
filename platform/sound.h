// Sound: one voice playing WAVE resources asynchronously, with a log of what was started, dropped and stopped.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace plat {

struct Module;

// Plays WAVE resource `id` of the module without waiting. When another cue is still playing (by its real length,
// device or no device) the new one is dropped: cues never cut one another off. False when dropped or bad.
bool playSoundResource(const Module* module, std::uint32_t id);
// Stops the playing cue, if any.
void stopSound();

struct SoundLogEntry {
    enum class Kind { Started, Dropped, Stopped } kind = Kind::Started;
    std::uint32_t id = 0;          // 0 for a stop
    std::uint64_t deviceMs = 0;
};
std::vector<SoundLogEntry> soundLog();
void clearSoundLog();

// A parsed cue: 8-bit unsigned mono PCM (other PCM layouts are converted), false for bad data.
struct WaveCue {
    std::uint32_t samplesPerSecond = 0;
    std::vector<std::uint8_t> samples;
    std::uint64_t lengthMs() const {
        return samplesPerSecond ? std::uint64_t(samples.size()) * 1000 / samplesPerSecond : 0;
    }
};
bool parseWave(std::span<const std::uint8_t> bytes, WaveCue& out);

// Wiring done by the device at start-up: the clock that decides "still playing", and whether a real
// audio device is opened (never in headless runs). The clock is read under the voice's lock, so it must not call
// back into sound; setting one forgets the playing cue, whose end was measured on the old clock.
void setSoundClock(std::function<std::uint64_t()> deviceMs);
bool openAudioOutput();
void closeAudioOutput();

}  // namespace plat
