// The sound library's side door to the host's audio output (SDL2 on the desktop, Web Audio in the browser), used
// by the voice; openAudioOutput and closeAudioOutput (sound.h) open and close it.
#pragma once

#include "platform/sound.h"

namespace plat::audio {

// Replaces whatever the device still plays with `cue`; does nothing while no device is open.
void playCue(const WaveCue& cue);
// Silences the device at once; does nothing while no device is open.
void silence();

}  // namespace plat::audio
