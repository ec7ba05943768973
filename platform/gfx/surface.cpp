// The lock every primitive holds while it touches pixels, and the screen the compositor builds.
#include "platform/surface.h"

namespace plat {

// Both are made once and never destroyed: threads still drawing or compositing while the process exits
// must not find them gone.
std::recursive_mutex& surfaceLock() {
    static std::recursive_mutex& lock = *new std::recursive_mutex;
    return lock;
}

Bitmap& screenSurface() {
    static Bitmap& screen = *new Bitmap(ScreenWidth, ScreenHeight);
    return screen;
}

}  // namespace plat
