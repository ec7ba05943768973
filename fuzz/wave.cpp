// Fuzz harness: a WAVE resource parsed into a sound cue.
#include "fuzz/harness.h"
#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::WaveCue cue;
    if (plat::parseWave({data, size}, cue)) (void)cue.lengthMs();
    return 0;
}
