// Pop-up menus opened from the menu bar, with cascading sub-menus, tracked until an item is chosen or they close.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/window.h"

namespace plat {
struct Menu;
}

namespace plat::ui {

// The size of a menu's window, and where each item lies in it (client coordinates), when it has all the room
// it needs.
Point menuLayout(const Menu& menu, std::vector<Rect>& items);

// A menu in at most `maxHeight` rows of the screen. One that does not fit shows a strip with a scroll arrow at
// each end, and between them a part of its items that the arrows move by a page at a time.
struct MenuPlacement {
    Point size;                // the window's size
    std::vector<Rect> items;   // client coordinates with the list at its top (items past the window included)
    std::int32_t arrows = 0;   // height of each arrow strip; 0 when every item fits
    Rect view() const { return {1, 1 + arrows, size.x - 1, size.y - 1 - arrows}; }  // where items show
};
MenuPlacement placeMenu(const Menu& menu, std::int32_t maxHeight);
// The first item shown after the list of a placed menu is moved a page (direction -1 up, +1 down) from `first`.
std::size_t scrollMenu(const MenuPlacement& placement, std::size_t first, std::int32_t direction);

// Opens `menu` upward above `anchor` (the button's screen rectangle), below the navigation bar, and serves the
// thread's messages until the menu closes. `pressed`: the stylus that opened it is still down. Returns the
// chosen command, 0 for none.
std::uint16_t trackPopupMenu(Menu* menu, Window* owner, const Rect& anchor, bool pressed);

}  // namespace plat::ui
