// The window procedures of the shell's window classes, registered together by ui::registerClasses.
#pragma once

#include "platform/window.h"

namespace plat::ui {

// Matching WindowProc lets each of these functions serve as a WindowClass::proc, called for
// messages sent or dispatched to windows of its class. MsgCreate is handled inside createWindow,
// so a procedure runs before the creator has the returned pointer.
LResult dialogWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
LResult staticWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
LResult pictureWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
LResult editWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
LResult buttonWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
// From here down, the windows must not take the focus, or keys would stop reaching the field being
// typed in.
LResult menuBarWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
LResult menuPopupWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
LResult tooltipWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
LResult inputPanelWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

}  // namespace plat::ui
