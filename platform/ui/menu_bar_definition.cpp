// Reading the menu-bar definition: a menu id, a button count and seven words per button.
#include "platform/ui/menu_bar_definition.h"

#include <utility>

#include "platform/data/byte_io.h"

namespace plat {

bool parseMenuBarDefinition(std::span<const std::uint8_t> data, MenuBarDefinition& out) {
    bytes::Reader r(data);
    MenuBarDefinition def;
    def.menuId = r.u16();
    const std::size_t count = r.u16();
    if (!r.ok() || count > MaxMenuBarButtons) return false;
    for (std::size_t i = 0; i < count; ++i) {
        MenuBarButtonDef b;
        b.image = std::int16_t(r.u16());
        b.command = r.u16();
        b.state = r.u16();
        b.style = r.u16();
        b.captionId = r.u16();
        b.tooltipId = r.u16();
        b.subMenu = r.u16();
        def.buttons.push_back(b);
    }
    if (!r.ok()) return false;
    out = std::move(def);
    return true;
}

}  // namespace plat
