// Which window of the program the desktop host talks to (accelerators, closing the desktop window), and what a
// host that shows menus again in its own way (the page, with rows for a finger) learns of the open menus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/geometry.h"

namespace plat {

struct Window;

// Accelerator commands (Ctrl+Q) and the desktop window's close button go to this window. Until one is set
// (or after it is destroyed) they go to the program's first window of class "Quorble", else to the
// foreground window.
void setAcceleratorTarget(Window* window);

// One item of an open menu as it shows: its text, and where it lies on the screen.
struct ShownMenuItem {
    std::u16string text;
    Rect screen;
    bool separator = false;
    bool popup = false;    // opens a sub-menu
    bool checked = false;
};
// The open menus, the menu bar's drop-down first and each cascade after it; empty once they have all closed.
using ShownMenus = std::vector<std::vector<ShownMenuItem>>;
// Told on the menu's thread whenever the open menus change (opened, scrolled, closed); it must not wait for the
// device. None by default.
void setMenuWatcher(std::function<void(const ShownMenus&)> watcher);
void tellMenusShown(const ShownMenus& menus);

}  // namespace plat
