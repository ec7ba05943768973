// The host audio device: SDL2 in queue mode, each cue converted to the format the device accepted.
#include "platform/sound/audio_output.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {
namespace {

struct Output {
    std::mutex mutex;
    SDL_AudioDeviceID device = 0;
    SDL_AudioSpec spec{};
};
Output& output() {
    static Output o;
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

}  // namespace

bool openAudioOutput() {
    Output& o = output();
    std::lock_guard lock(o.mutex);
    if (o.device != 0) return true;
    silenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;  // short buffers: a tap's cue must be heard with the tap
    want.callback = nullptr;  // queue mode: cues are pushed, never pulled
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_ANY_CHANGE);
    if (device == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    o.device = device;
    o.spec = have;
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void closeAudioOutput() {
    Output& o = output();
    std::lock_guard lock(o.mutex);
    if (o.device == 0) return;
    SDL_CloseAudioDevice(o.device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    o.device = 0;
}

namespace audio {

void playCue(const WaveCue& cue) {
    Output& o = output();
    std::lock_guard lock(o.mutex);
    if (o.device == 0) return;
    SDL_ClearQueuedAudio(o.device);
    const std::vector<std::uint8_t> converted = convert(cue, o.spec);
    if (!converted.empty()) SDL_QueueAudio(o.device, converted.data(), std::uint32_t(converted.size()));
}

void silence() {
    Output& o = output();
    std::lock_guard lock(o.mutex);
    if (o.device != 0) SDL_ClearQueuedAudio(o.device);
}

}  // namespace audio
}  // namespace plat
