// The inside of a menu: items, separators, check marks and nested pop-ups, as loadMenu builds them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace plat {

struct Menu;

struct MenuItem {
    MenuItemTemplate::Kind kind = MenuItemTemplate::Kind::Item;
    std::u16string text;
    std::uint16_t command = 0;
    bool checked = false;
    std::unique_ptr<Menu> popup;  // pop-ups only
};

struct Menu {
    std::vector<MenuItem> items;
};

// A menu tree built from a template; nesting is bounded by the template reader.
std::unique_ptr<Menu> buildMenu(const std::vector<MenuItemTemplate>& items);

// The first item with this command, searched depth-first through nested pop-ups; null when none.
MenuItem* findMenuCommand(Menu& menu, std::uint32_t command);

}  // namespace plat
