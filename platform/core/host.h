// Which window of the program the desktop host talks to (accelerators, closing the desktop window).
#pragma once

namespace plat {

struct Window;

// Accelerator commands (Ctrl+Q) and the desktop window's close button go to this window. Until one is set
// (or after it is destroyed) they go to the program's first window of class "Quorble", else to the
// foreground window.
void setAcceleratorTarget(Window* window);

}  // namespace plat
