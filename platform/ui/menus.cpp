// Menus: built from menu templates, with check marks and items appended at run time.
#include <memory>
#include <mutex>
#include <set>

#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/ui/menu_model.h"

namespace plat {
namespace {

// Only menus that loadMenu made may be destroyed; a pop-up inside one belongs to it.
struct RootMenus {
    // Guards the set alone; the items of a menu are read and changed without it.
    std::mutex mutex;
    std::set<Menu*> roots;
};
RootMenus& rootMenus() {
    static RootMenus r;
    return r;
}

}  // namespace

std::unique_ptr<Menu> buildMenu(const std::vector<MenuItemTemplate>& items) {
    auto menu = std::make_unique<Menu>();
    for (const MenuItemTemplate& t : items) {
        MenuItem item;
        item.kind = t.kind;
        item.text = t.text;
        item.command = t.command;
        // Recursion builds the whole tree, and each parent item owns its sub-menu, so deleting the
        // root frees every level.
        if (t.kind == MenuItemTemplate::Kind::Popup) item.popup = buildMenu(t.children);
        menu->items.push_back(std::move(item));
    }
    return menu;
}

// Searches depth first in item order, so the first match wins when a command occurs twice.
// Separators and pop-up entries never match by their own command. Null when nothing matches.
MenuItem* findMenuCommand(Menu& menu, std::uint32_t command) {
    for (MenuItem& item : menu.items) {
        if (item.kind == MenuItemTemplate::Kind::Item && item.command == command) return &item;
        if (item.popup) {
            if (MenuItem* found = findMenuCommand(*item.popup, command)) return found;
        }
    }
    return nullptr;
}

Menu* loadMenu(const Module* module, std::uint32_t id) {
    std::vector<MenuItemTemplate> items;
    if (!loadMenuTemplate(module, id, items)) return nullptr;
    // From here the raw pointer owns the tree, until destroyMenu takes it out of the set and
    // deletes it.
    Menu* menu = buildMenu(items).release();
    RootMenus& r = rootMenus();
    std::lock_guard lock(r.mutex);
    r.roots.insert(menu);
    return menu;
}

void destroyMenu(Menu* menu) {
    RootMenus& r = rootMenus();
    std::lock_guard lock(r.mutex);
    // Null, a sub-menu or a menu already destroyed is not in the set, so the call does nothing and
    // no tree is deleted twice.
    if (r.roots.erase(menu) == 0) return;
    delete menu;
}

Menu* subMenu(Menu* menu, std::int32_t position) {
    // The negative test comes before the cast, which would turn -1 into a huge index.
    if (!menu || position < 0 || std::size_t(position) >= menu->items.size()) return nullptr;
    return menu->items[std::size_t(position)].popup.get();
}

bool checkMenuItem(Menu* menu, std::uint32_t command, bool checked) {
    if (!menu) return false;
    MenuItem* item = findMenuCommand(*menu, command);
    if (!item) return false;
    item->checked = checked;
    return true;
}

std::int32_t getMenuItemCount(const Menu* menu) { return menu ? std::int32_t(menu->items.size()) : 0; }

bool getMenuItemInfo(const Menu* menu, std::int32_t position, MenuItemInfo& out) {
    if (!menu || position < 0 || std::size_t(position) >= menu->items.size()) return false;
    const MenuItem& item = menu->items[std::size_t(position)];
    out.separator = item.kind == MenuItemTemplate::Kind::Separator;
    out.popup = item.kind == MenuItemTemplate::Kind::Popup;
    // Separators and pop-ups report command 0, whatever their template stored.
    out.command = out.separator || out.popup ? 0 : item.command;
    out.text = item.text;
    out.checked = item.checked;
    return true;
}

bool appendMenuItem(Menu* menu, std::uint32_t command, std::u16string_view text) {
    // Commands are kept in 16 bits: 0x10000 would be cut to 0 by the cast below.
    if (!menu || command > 0xFFFF) return false;
    MenuItem item;
    item.text = text;
    item.command = std::uint16_t(command);
    // May move the items in memory, so a MenuItem pointer from findMenuCommand must not be kept
    // across this call.
    menu->items.push_back(std::move(item));
    return true;
}

}  // namespace plat
