// The host audio device: SDL2 in queue mode, each cue converted to the format the device accepted. The device
// rests while nothing plays: SDL's audio thread wakes at every buffer (about 43 times a second) to play silence
// for as long as a device is open, so it is closed after a few quiet seconds and opened again for the next cue by
// a thread of the output's own, which no game thread waits for.
#include "platform/sound/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace plat {
namespace {

using Clock = std::chrono::steady_clock;

// How long the device stays open once what was queued has played out.
constexpr auto RestAfter = std::chrono::seconds(3);

struct Output {
    std::mutex mutex;
    std::condition_variable changed;
    bool enabled = false;          // between openAudioOutput and closeAudioOutput
    SDL_AudioDeviceID device = 0;  // open while a cue plays and for RestAfter after it; else resting
    SDL_AudioSpec spec{};
    std::optional<WaveCue> waiting;  // asked for while the device rested: played once it is open again
    Clock::time_point quietAt;       // when what was queued has played out
    bool stopping = false;
    std::thread keeper;  // closes the device when it has been quiet long enough, opens it for a waiting cue
};
// Never destroyed: a process that ends without closing the output leaves its keeper thread blocked, not joinable.
Output& output() {
    static Output& o = *new Output;
    return o;
}

struct StreamDeleter {
    void operator()(SDL_AudioStream* s) const { SDL_FreeAudioStream(s); }
};
using StreamPtr = std::unique_ptr<SDL_AudioStream, StreamDeleter>;

// The cue in the device's own sample format, channel count and rate.
std::vector<std::uint8_t> convert(const WaveCue& cue, const SDL_AudioSpec& spec) {
    std::vector<std::uint8_t> converted;
    if (cue.samples.empty() || cue.samples.size() > std::size_t(INT32_MAX)) return converted;
    StreamPtr stream(SDL_NewAudioStream(AUDIO_U8, 1, int(cue.samplesPerSecond), spec.format, spec.channels, spec.freq));
    if (!stream) return converted;
    if (SDL_AudioStreamPut(stream.get(), cue.samples.data(), int(cue.samples.size())) != 0) return converted;
    if (SDL_AudioStreamFlush(stream.get()) != 0) return converted;
    const int available = SDL_AudioStreamAvailable(stream.get());
    if (available <= 0) return converted;
    converted.resize(std::size_t(available));
    const int got = SDL_AudioStreamGet(stream.get(), converted.data(), available);
    converted.resize(got > 0 ? std::size_t(got) : 0);
    return converted;
}

// ALSA's library reports every device it probes and cannot open on standard error, eight lines on a machine without
// a sound card. SDL loads it by this name, which gives the same library we load here: its error handler is
// silenced before SDL probes, and whether there is sound at all is told in one line by the device.
void ignoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

void silenceAlsa() {
    static const bool done = [] {
        void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);  // kept for the process's life, as SDL keeps it
        if (!alsa) return false;
        using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
        using SetHandler = int (*)(Handler);
        if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(ignoreAlsaError);
        return true;
    }();
    (void)done;
}

// SDL's audio with a device in the game's format: 22,050 Hz mono with short buffers (a tap's cue must be heard with
// the tap), in queue mode (cues are pushed, never pulled), or whatever the device can do instead. SDL's audio is
// started with each device and ended with it: its ALSA driver keeps a thread that looks for new devices ten times
// a second for as long as it is up.
SDL_AudioDeviceID openDevice(SDL_AudioSpec& have) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    want.callback = nullptr;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return 0;
    }
    SDL_PauseAudioDevice(device, 0);
    return device;
}

void closeDevice(SDL_AudioDeviceID device) {
    SDL_CloseAudioDevice(device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Called with the output's mutex held: the device's queue is replaced by `cue`.
void queueCue(Output& o, const WaveCue& cue) {
    SDL_ClearQueuedAudio(o.device);
    const std::vector<std::uint8_t> converted = convert(cue, o.spec);
    if (!converted.empty()) SDL_QueueAudio(o.device, converted.data(), std::uint32_t(converted.size()));
    o.quietAt = Clock::now() + std::chrono::milliseconds(cue.lengthMs());
}

void keep(Output& o) {
    pthread_setname_np(pthread_self(), "audio rest");
    std::unique_lock lock(o.mutex);
    while (!o.stopping) {
        if (o.device == 0 && o.waiting) {
            // Opened and closed without the lock, which the game's threads take to play a cue: a cue asked for meanwhile
            // replaces the waiting one, as on a playing device.
            lock.unlock();
            SDL_AudioSpec have{};
            const SDL_AudioDeviceID device = openDevice(have);
            lock.lock();
            if (device != 0) {
                o.device = device;
                o.spec = have;
                if (o.waiting) queueCue(o, *o.waiting);
            }
            o.waiting.reset();  // a device that cannot be had now is tried again at the next cue
        } else if (o.device != 0) {
            if (Clock::now() >= o.quietAt + RestAfter) {
                const SDL_AudioDeviceID resting = o.device;
                o.device = 0;
                lock.unlock();
                closeDevice(resting);
                lock.lock();
            } else {
                o.changed.wait_until(lock, o.quietAt + RestAfter);
            }
        } else {
            o.changed.wait(lock);
        }
    }
    SDL_TLSCleanup();  // SDL keeps its error text per thread, and frees it by itself only for its own threads
}

}  // namespace

bool openAudioOutput() {
    Output& o = output();
    std::lock_guard lock(o.mutex);
    if (o.enabled) return true;
    silenceAlsa();
    const SDL_AudioDeviceID device = openDevice(o.spec);
    if (device == 0) return false;
    o.device = device;
    o.enabled = true;
    o.stopping = false;
    o.quietAt = Clock::now();
    o.keeper = std::thread([&o] { keep(o); });
    return true;
}

void closeAudioOutput() {
    Output& o = output();
    {
        std::lock_guard lock(o.mutex);
        if (!o.enabled) return;
        o.stopping = true;
    }
    o.changed.notify_all();
    o.keeper.join();
    std::lock_guard lock(o.mutex);
    if (o.device != 0) closeDevice(o.device);
    o.device = 0;
    o.waiting.reset();
    o.enabled = false;
}

namespace audio {

void playCue(const WaveCue& cue) {
    Output& o = output();
    std::lock_guard lock(o.mutex);
    if (!o.enabled) return;
    if (o.device == 0) {
        o.waiting = cue;
        o.changed.notify_all();
        return;
    }
    queueCue(o, cue);
}

void silence() {
    Output& o = output();
    std::lock_guard lock(o.mutex);
    o.waiting.reset();
    if (o.device == 0) return;
    SDL_ClearQueuedAudio(o.device);
    o.quietAt = Clock::now();
}

}  // namespace audio
}  // namespace plat
