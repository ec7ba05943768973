// Builds the 240 x 320 screen from the shown top-level windows, bottom first, and the navigation bar on top.
#pragma once

#include "platform/surface.h"

namespace plat::core {

// Composes screenSurface() from the current device's windows, holding surfaceLock() while it writes.
void composeScreen();
// Composes and returns a copy of the screen.
Bitmap captureScreen();

}  // namespace plat::core
