// The layer's side of the menu bars it made: who owns them.
#pragma once

#include "platform/window.h"

namespace plat::ui {

// The window a menu bar belongs to; null when `window` is no menu bar.
Window* menuBarOwner(const Window* window);
// A bar goes with its owner: the dialog code calls this before it destroys a dialog.
void destroyMenuBarsOwnedBy(const Window* owner);

}  // namespace plat::ui
