// Builds the 240 x 320 screen from the shown top-level windows, bottom first, and the navigation bar on top;
// decides when a frame needs composing and presenting at all.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat::core {

class Kernel;

// What a composed frame was made of: a frame is composed again only when this changes (or a window context is
// out on a shown window, drawing as it pleases).
struct ScreenState {
    struct Layer {
        std::uint64_t window = 0;  // the window's serial: a new window may get an old one's memory
        const Bitmap* surface = nullptr;
        Point at;
        friend bool operator==(const Layer&, const Layer&) = default;
    };
    bool valid = false;
    std::vector<Layer> layers;
    std::uint64_t drawSerial = 0;
    std::u16string navTitle;
    bool navDone = false;
    std::uint64_t clockMinute = 0;
    std::vector<std::uint16_t> shown;  // the picture presented last
    std::int32_t changedTop = 0, changedBottom = 0;  // its rows that differ from the picture before
};

enum class FrameChange {
    None,      // nothing shown changed: nothing composed
    Same,      // composed, but the picture is the one presented last
    Different  // composed, and the picture differs: present it
};

// Kernel lock held (the compositor takes surfaceLock() inside it). Composes screenSurface() when something shown
// may have changed since the last frame, and counts the frame as composed and, when its picture differs, shown.
FrameChange refreshScreen(Kernel& k);
// Kernel lock held: whether refreshScreen would compose (cheap; nothing is drawn).
bool screenMayHaveChanged(const Kernel& k);
// The headless display's scan-out at a frame boundary: refreshScreen, and the picture logged for tests.
void presentFrame(Kernel& k);
// A window's frame (the desktop's and the page's): under the kernel lock, composes unless the window is hidden and
// copies the picture into `picture` when it differs or the window wants it whole (`full`); outside the lock hands
// it to `show` (the rows that differ, or 0, 0 when only `full` asks) and logs it; then marks the frame boundary,
// and after the first picture runs `afterFirstFrame` once. Takes the kernel lock itself.
void windowFrame(Kernel& k, bool hidden, bool full, std::vector<std::uint16_t>& picture,
                 const std::function<void(std::int32_t top, std::int32_t bottom)>& show,
                 std::function<void()>& afterFirstFrame);

// Composes screenSurface() from the current device's windows, whatever changed, holding surfaceLock() while it
// writes. Does not count as a presented frame.
void composeScreen();
// Composes and returns a copy of the screen.
Bitmap captureScreen();

}  // namespace plat::core
