// Reading the menu-bar definition: a menu id, a button count and seven words per button.
#include "platform/ui/menu_bar_definition.h"

#include <utility>

namespace plat {
namespace {

constexpr std::size_t WordsPerButton = 7;

std::uint16_t wordAt(std::span<const std::uint8_t> b, std::size_t index) {
    return std::uint16_t(b[2 * index] | (b[2 * index + 1] << 8));
}

}  // namespace

bool parseMenuBarDefinition(std::span<const std::uint8_t> bytes, MenuBarDefinition& out) {
    if (bytes.size() < 4) return false;
    const std::size_t count = wordAt(bytes, 1);
    if (count > MaxMenuBarButtons || bytes.size() < 2 * (2 + WordsPerButton * count)) return false;
    MenuBarDefinition def;
    def.menuId = wordAt(bytes, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t w = 2 + WordsPerButton * i;
        MenuBarButtonDef b;
        b.image = std::int16_t(wordAt(bytes, w));
        b.command = wordAt(bytes, w + 1);
        b.state = wordAt(bytes, w + 2);
        b.style = wordAt(bytes, w + 3);
        b.captionId = wordAt(bytes, w + 4);
        b.tooltipId = wordAt(bytes, w + 5);
        b.subMenu = wordAt(bytes, w + 6);
        def.buttons.push_back(b);
    }
    out = std::move(def);
    return true;
}

}  // namespace plat
