// The sound library's audio output in the browser: each cue handed to Web Audio on the page's thread. Browsers
// keep the audio context suspended until the first touch or key, so cues before it are not heard.
#include <emscripten.h>

#include <atomic>

#include "platform/sound.h"
#include "platform/sound/audio_output.h"

namespace plat {
namespace {

std::atomic<bool> g_open{false};  // opened by the presenting thread, read by the device's threads

}  // namespace

bool openAudioOutput() {
    g_open = MAIN_THREAD_EM_ASM_INT({ return Module.quorbleAudio.open() ? 1 : 0; }) != 0;
    return g_open;
}

void closeAudioOutput() {
    if (g_open) MAIN_THREAD_EM_ASM({ Module.quorbleAudio.silence(); });
    g_open = false;
}

namespace audio {

void playCue(const WaveCue& cue) {
    if (!g_open || cue.samples.empty()) return;
    // 8-bit unsigned mono; the page copies the samples before this thread goes on.
    MAIN_THREAD_EM_ASM({ Module.quorbleAudio.play($0, $1, $2); }, cue.samples.data(), int(cue.samples.size()),
                       int(cue.samplesPerSecond));
}

void silence() {
    if (g_open) MAIN_THREAD_EM_ASM({ Module.quorbleAudio.silence(); });
}

}  // namespace audio
}  // namespace plat
