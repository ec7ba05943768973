// Internal operations shared by the window system's files (window management, messages, painting, input).
#pragma once

#include <cstdint>

#include "platform/core/kernel.h"
#include "platform/window.h"

namespace plat::core {

// Calls the window's procedure on the calling thread, without the lock (0 when the window is gone).
LResult invokeProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// The rest expect the lock held.
void invalidateTree(Window* window);
void bringToTop(Kernel& k, Window* topLevel);
// Makes the window's top-level window the foreground (and focus) window; posts MsgActivate on a change.
void activate(Kernel& k, Window* window);
// After the foreground window went away or was hidden: the topmost shown top-level window takes over.
void activateTopmost(Kernel& k);
// The deepest shown window under a screen point (the navigation bar excluded), or null.
Window* windowAt(Kernel& k, Point screen);
// The window the desktop host talks to: the accelerator target, else the first "Quorble" window, else the
// foreground window.
Window* programWindow(Kernel& k);
// The first window of the thread waiting to be painted, in creation order.
Window* paintCandidate(Kernel& k, const DeviceThread* thread);
// Forgets every trace of a window that is being destroyed.
void forgetWindow(Kernel& k, Window* window);
// Frees the window contexts a program never released (when its device is retired).
void dropWindowDcs(Kernel& k);
// The thread draws on a window: its next 0-ms pause waits for a presented frame, and when the window is shown
// the next frame is composed.
void noteDrawing(Kernel& k, Window* window);

// The navigation bar across the top of the screen.
constexpr std::int32_t NavBarHeight = 26;
constexpr Rect NavDoneButton{200, 0, 240, NavBarHeight};

}  // namespace plat::core
