// Pop-up menus opened from the menu bar, with cascading sub-menus, tracked until an item is chosen or they close.
#pragma once

#include <cstdint>

#include "platform/window.h"

namespace plat {
struct Menu;
}

namespace plat::ui {

// Opens `menu` upward above `anchor` (the button's screen rectangle) and serves the thread's messages until the
// menu closes. `pressed`: the stylus that opened it is still down. Returns the chosen command, 0 for none.
std::uint16_t trackPopupMenu(Menu* menu, Window* owner, const Rect& anchor, bool pressed);

}  // namespace plat::ui
