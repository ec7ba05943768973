// Pop-up menus opened from the menu bar, with cascading sub-menus, tracked until an item is chosen or they close.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace plat {
struct Menu;
}

namespace plat::ui {

// The size of a menu's window, and where each item lies in it (client coordinates).
Point menuLayout(const Menu& menu, std::vector<Rect>& items);

// Opens `menu` upward above `anchor` (the button's screen rectangle) and serves the thread's messages until the
// menu closes. `pressed`: the stylus that opened it is still down. Returns the chosen command, 0 for none.
std::uint16_t trackPopupMenu(Menu* menu, Window* owner, const Rect& anchor, bool pressed);

}  // namespace plat::ui
