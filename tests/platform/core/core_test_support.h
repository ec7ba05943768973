// Helpers for the core's tests: a window class that records what its windows receive, and message pumping.
#pragma once

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/geometry.h"
#include "platform/window.h"

namespace core_test {

struct Received {
    plat::Window* window = nullptr;
    std::uint32_t message = 0;
    plat::WParam wParam = 0;
    plat::LParam lParam = 0;
    std::uint64_t ms = 0;  // device time when it arrived
    std::thread::id thread;
};

// Everything recorded since the last clear (device threads take turns, so one list serves them all).
std::vector<Received>& received();
// Only the messages of one kind.
std::vector<Received> receivedOf(std::uint32_t message);

// Registers "Recorder" (black background) and "WhiteRecorder" (white): their windows record every message,
// validate on MsgPaint and otherwise answer as defWindowProc does. MsgUser returns wParam + 1.
void registerRecordingClasses();
plat::Window* makeWindow(std::uint32_t style, plat::Rect r, plat::Window* ownerOrParent = nullptr,
                         std::u16string_view title = u"", std::u16string_view className = u"Recorder");

// Dispatches messages until the calling thread's queue holds nothing but (possibly) paint requests.
void pumpPosted();

// Fills the whole of a window's client area with one colour through a window context.
void paint(plat::Window* window, plat::Colour colour);

// The colour of a screen or bitmap pixel.
plat::Colour pixelAt(const plat::Bitmap& bitmap, std::int32_t x, std::int32_t y);

}  // namespace core_test
