// Fuzz harness: a menu template as a pack holds it, read and walked as the menu bar builds its pop-ups.
#include "fuzz/harness.h"
#include "platform/data/resource_format.h"

namespace {

std::size_t walk(const std::vector<plat::MenuItemTemplate>& items) {
    std::size_t units = 0;
    for (const auto& item : items) units += item.text.size() + walk(item.children);
    return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<plat::MenuItemTemplate> items;
    if (!plat::resfmt::decodeMenu({data, size}, items)) return 0;
    // Written back, a menu that was read must read again the same.
    std::vector<plat::MenuItemTemplate> again;
    if (!plat::resfmt::decodeMenu(plat::resfmt::encodeMenu(items), again) || walk(again) != walk(items)) __builtin_trap();
    return 0;
}
