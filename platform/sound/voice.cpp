// The one voice: decides whether a cue starts, is dropped or is stopped, and logs every decision.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/resources.h"
#include "platform/sound.h"
#include "platform/sound/audio_output.h"

namespace plat {
namespace {

// The log is for tests and the script driver; a long game must not grow it without end.
constexpr std::size_t MaxLogEntries = 4096;

struct Voice {
    std::mutex mutex;
    std::function<std::uint64_t()> clock;  // empty: the host's steady clock
    bool playing = false;
    std::uint64_t endsAt = 0;  // clock ms at which the playing cue has run its length
    std::deque<SoundLogEntry> log;
};
Voice& voice() {
    static Voice v;
    return v;
}

std::uint64_t steadyMs() {
    static const auto start = std::chrono::steady_clock::now();
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Called with the voice's mutex held, so that decisions and their log entries keep one order.
std::uint64_t now(const Voice& v) { return v.clock ? v.clock() : steadyMs(); }

void record(Voice& v, SoundLogEntry::Kind kind, std::uint32_t id, std::uint64_t at) {
    if (v.log.size() == MaxLogEntries) v.log.pop_front();
    v.log.push_back({kind, id, at});
}

}  // namespace

bool playSoundResource(const Module* module, std::uint32_t id) {
    WaveCue cue;
    const bool usable = parseWave(findResource(module, ResType::Wave, id), cue);
    Voice& v = voice();
    std::lock_guard lock(v.mutex);
    const std::uint64_t at = now(v);
    // Cues never cut one another off: a cue due while another still plays is simply not heard.
    if (!usable || (v.playing && at < v.endsAt)) {
        record(v, SoundLogEntry::Kind::Dropped, id, at);
        return false;
    }
    v.playing = true;
    v.endsAt = at + cue.lengthMs();
    record(v, SoundLogEntry::Kind::Started, id, at);
    audio::playCue(cue);
    return true;
}

void stopSound() {
    Voice& v = voice();
    std::lock_guard lock(v.mutex);
    // Logged even when nothing plays: the game issues its stops whatever the sound switch says.
    record(v, SoundLogEntry::Kind::Stopped, 0, now(v));
    v.playing = false;
    audio::silence();
}

std::vector<SoundLogEntry> soundLog() {
    Voice& v = voice();
    std::lock_guard lock(v.mutex);
    return {v.log.begin(), v.log.end()};
}

void clearSoundLog() {
    Voice& v = voice();
    std::lock_guard lock(v.mutex);
    v.log.clear();
}

void setSoundClock(std::function<std::uint64_t()> deviceMs) {
    Voice& v = voice();
    std::lock_guard lock(v.mutex);
    v.clock = std::move(deviceMs);
    // A cue's end was measured on the old clock; it means nothing on the new one.
    v.playing = false;
}

}  // namespace plat
