// An optional trace of presented frames and stylus presses, for measuring the program from outside.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace plat::core {

// QUORBLE_FRAME_LOG=FILE turns it on; QUORBLE_FRAME_PROBE=X,Y,W,H names a screen rectangle whose pixels are
// hashed into each frame's line. Lines (times in ns of the host's monotonic clock):
//   frame T N PROBEHASH PIXEL   (N counts presented frames from 1; PIXEL is the RGB565 value at X,Y)
//   press T X Y
bool frameLogOn();
void logPress(Point screen);
void logFrame(const std::vector<std::uint16_t>& screen);

}  // namespace plat::core
