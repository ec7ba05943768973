// What the page hands the device from the browser's thread: stylus, keys, typed text, canvas size, visibility.
#pragma once

#include <cstdint>

namespace plat::web {

struct PageEvent {
    enum Kind { StylusDown, StylusMove, StylusUp, Key, Text, Resize, Visibility };
    Kind kind = StylusMove;
    double x = 0, y = 0;        // stylus: canvas pixels; Resize: the canvas's size in pixels
    std::uint32_t code = 0;     // Key: the key code; Visibility: 1 hidden, 0 shown
    bool down = false;
    char16_t typed = 0;         // Key: the character a press types; Text: the character
    bool ctrl = false, shift = false, alt = false;
};

// Any thread; never waits for the device. The presenting thread delivers the events in order.
void pushEvent(const PageEvent& event);

}  // namespace plat::web
