// What the page hands the device from the browser's thread: stylus, keys, typed text, canvas size, visibility,
// taps of the page's own controls at a screen point, and the page's close.
#pragma once

#include <cstdint>

namespace plat::web {

struct PageEvent {
    enum Kind { StylusDown, StylusMove, StylusUp, Key, Text, Resize, Visibility, ScreenTap, Close };
    Kind kind = StylusMove;
    double x = 0, y = 0;        // stylus: canvas pixels; Resize: the canvas's size in pixels; ScreenTap: screen pixels
    std::uint32_t code = 0;     // Key: the key code; Visibility: 1 hidden, 0 shown
    bool down = false;
    char16_t typed = 0;         // Key: the character a press types; Text: the character
    bool ctrl = false, shift = false, alt = false;
};

// Any thread; never waits for the device. The presenting thread delivers the events in order.
void pushEvent(const PageEvent& event);

}  // namespace plat::web
