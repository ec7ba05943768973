// The menu-bar definition resource: the bar's menu id and its buttons, as 16-bit little-endian words.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace plat {

struct MenuBarButtonDef {
    std::int16_t image = -2;         // picture index; negative: no picture
    std::uint16_t command = 0;
    std::uint16_t state = 0;         // MenuBarStateEnabled, MenuBarStateHidden
    std::uint16_t style = 0;         // MenuBarStyleDropDown, MenuBarStyleAutoSize
    std::uint16_t captionId = 0;     // string id; 0 none
    std::uint16_t tooltipId = 0;     // string id; 0 none
    std::uint16_t subMenu = 0xFFFF;  // index of a pop-up of the bar's menu; 0xFFFF none
};

enum : std::uint16_t {
    MenuBarStateEnabled = 0x04,
    MenuBarStateHidden = 0x08,
    MenuBarStyleDropDown = 0x08,
    MenuBarStyleAutoSize = 0x10,
    MenuBarNoSubMenu = 0xFFFF,
};

struct MenuBarDefinition {
    std::uint16_t menuId = 0;
    std::vector<MenuBarButtonDef> buttons;
};

// More buttons than this cannot fit across the 240-pixel bar; such a count means damaged data.
constexpr std::size_t MaxMenuBarButtons = 16;

// False when the bytes are too short for the count they give, or the count is beyond MaxMenuBarButtons.
bool parseMenuBarDefinition(std::span<const std::uint8_t> bytes, MenuBarDefinition& out);

}  // namespace plat
