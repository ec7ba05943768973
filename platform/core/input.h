// Input as the desktop window and the script driver deliver it: the stylus, keys, typed text, closing.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/geometry.h"

namespace plat::core {

// The program's accelerator table (Ctrl+Q gives the Exit command).
constexpr std::uint32_t AcceleratorTableId = 106;

enum class StylusAction { Down, Move, Up };
// Screen coordinates. The window under a press captures the stylus until it is lifted.
void injectStylus(StylusAction action, Point screen);

struct KeyModifiers {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};
// A key press or release for the focused window; `typed` is the character a press types (0 for none).
// A press that matches the program's accelerator table becomes a MsgCommand instead. F10 and Alt pressed and
// released alone are the menu key: MsgSysCommand (SysCommandKeyMenu) follows the key message.
void injectKey(std::uint32_t code, bool down, char16_t typed, KeyModifiers modifiers);
// Alt went up without the program seeing the rest of the chord (the desktop window lost the keyboard focus):
// its release is not the menu key.
void cancelKeyMenu();
// A whole key stroke as typed on a keyboard: modifier keys down, the key down and up, modifier keys up.
void strokeKey(std::uint32_t code, char16_t typed, KeyModifiers modifiers);
// Types text key by key (letters and digits with their key codes, every character as MsgChar).
void typeKeys(std::u16string_view text);
// Characters that came without a key press (an input method): MsgChar only.
void injectText(std::u16string_view text);
// Closing the desktop window: MsgClose to the program's window (or the quit message when it has none yet).
void requestClose();
// The host may end the program without warning from now on (the browser page was hidden): MsgSuspend to the
// program's window, which keeps what must not be lost. Dropped while the program has no window.
void requestSuspend();
// The key code of a typed character: letters and digits are their upper-case codes, space is KeySpace, else 0.
std::uint32_t keyCodeFor(char16_t c);

}  // namespace plat::core
