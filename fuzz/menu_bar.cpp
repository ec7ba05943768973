// Fuzz harness: a menu-bar definition (menu id, button count, seven words per button).
#include "fuzz/harness.h"
#include "platform/ui/menu_bar_definition.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::MenuBarDefinition definition;
    if (plat::parseMenuBarDefinition({data, size}, definition) &&
        definition.buttons.size() > plat::MaxMenuBarButtons) {
        __builtin_trap();
    }
    return 0;
}
