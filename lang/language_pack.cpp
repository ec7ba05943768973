// Language packs: the pack file of a language, the Language menu, and resources taken from the pack first.
#include "lang/language_pack.h"

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "store/settings.h"

namespace {

constexpr std::int32_t UsEnglish = 1033;
constexpr std::uint32_t MenuBarId = 107;
constexpr std::uint32_t MenuBarBitmapId = 170;

std::u16string ascii(const char* text) {
    std::u16string out;
    for (; *text != '\0'; ++text) {
        out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    }
    return out;
}

std::u16string packFileName(std::int32_t lcid) {
    char name[32];
    std::snprintf(name, sizeof name, "mui.%04X.dll", static_cast<unsigned>(lcid));
    return ascii(name);
}

// A pack is taken whole or not at all: when a resource of it that the game would use does not read, the
// built-in texts stay, rather than a dialog or the menu bar going missing when it is needed.
bool packReads(const plat::Module* pack) {
    for (const std::uint32_t id : {176u, 177u, 178u, 179u}) {
        plat::DialogTemplate dialog;
        if (plat::hasResource(pack, plat::ResType::Dialog, id) && !plat::loadDialogTemplate(pack, id, dialog)) {
            return false;
        }
    }
    std::vector<plat::MenuItemTemplate> menu;
    if (plat::hasResource(pack, plat::ResType::Menu, MenuBarId) && !plat::loadMenuTemplate(pack, MenuBarId, menu)) {
        return false;
    }
    for (const std::uint32_t id : {MenuBarBitmapId, 180u, 181u}) {
        if (!plat::hasResource(pack, plat::ResType::Bitmap, id)) {
            continue;
        }
        plat::Bitmap* bitmap = plat::loadBitmap(pack, id);
        if (bitmap == nullptr) {
            return false;
        }
        plat::deleteBitmap(bitmap);
    }
    for (const std::uint32_t id : {40003u, 40006u, 40009u, 40010u}) {
        std::u16string text;
        if (plat::hasResource(pack, plat::ResType::String, id) && !plat::loadString(pack, id, text)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool loadLanguagePack(std::int32_t lcid) {
    if (packModule != nullptr) {
        plat::freeLibrary(packModule);
        packModule = nullptr;
    }
    if (lcid == 0 || lcid == UsEnglish) {
        return true;
    }
    // Only the installation folder is looked in: a pack is never searched for elsewhere.
    const std::u16string path = readInstallDir() + u"\\" + packFileName(lcid);
    packModule = plat::loadLibrary(path);
    if (packModule != nullptr && !packReads(packModule)) {
        plat::freeLibrary(packModule);
        packModule = nullptr;
    }
    return packModule != nullptr;
}

namespace {

// A pack's resource counts only when it can be used: a damaged or out-of-bounds one gives way to the program's.
bool packDialogUsable(std::uint32_t id) {
    plat::DialogTemplate dialog;
    return packModule != nullptr && plat::loadDialogTemplate(packModule, id, dialog);
}

bool packMenuUsable(std::uint32_t id) {
    std::vector<plat::MenuItemTemplate> items;
    return plat::loadMenuTemplate(packModule, id, items);
}

bool packBitmapUsable(std::uint32_t id) {
    plat::Bitmap* bitmap = plat::loadBitmap(packModule, id);
    const bool usable = bitmap != nullptr;
    plat::deleteBitmap(bitmap);
    return usable;
}

}  // namespace

const plat::Module* dialogModule(std::uint32_t id) { return packDialogUsable(id) ? packModule : appInstance; }

std::intptr_t showDialog(std::uint32_t id, plat::Window* parent, plat::DialogProc proc, plat::LParam param) {
    return plat::dialogBox(dialogModule(id), id, parent, proc, param);
}

bool createMenuBar(plat::MenuBarRequest& request) {
    if (packModule != nullptr && request.menuBarId != 0) {
        const bool menuFound = packMenuUsable(request.menuBarId);
        const bool bitmapFound = request.bitmapId == 0 || packBitmapUsable(request.bitmapId);
        if (menuFound && bitmapFound) {
            request.module = packModule;
        }
    }
    if (plat::createMenuBar(request)) {
        return true;
    }
    // A pack whose menu bar cannot be built (its definition missing or damaged) leaves it to the program.
    if (request.module == packModule && packModule != nullptr) {
        request.module = appInstance;
        return plat::createMenuBar(request);
    }
    return false;
}

plat::Window* createGameMenuBar(plat::Window* parent) {
    plat::MenuBarRequest request;
    request.parent = parent;
    request.flags = 0;
    request.menuBarId = MenuBarId;
    request.module = appInstance;
    request.bitmapId = MenuBarBitmapId;
    request.imageCount = 2;  // the bitmap holds a third picture, the rules button's, used as well
    return ::createMenuBar(request) ? request.menuBar : nullptr;
}

std::int32_t parseHexLcid(std::u16string_view text) {
    std::uint32_t result = 0;
    for (char16_t c : text) {
        const std::uint32_t upper = c < 0x80 ? static_cast<std::uint32_t>(std::toupper(c)) : c;
        const std::uint32_t digit = upper >= 'A' ? upper - 0x37 : upper - 0x30;
        if (digit > 15) {
            break;
        }
        result = (result << 4) | digit;
    }
    return static_cast<std::int32_t>(result);
}

void buildLanguageMenu(Game& game) {
    auto* gameMenu = reinterpret_cast<plat::Menu*>(
        plat::sendMessage(game.hwndMenuBar, plat::MsgMenuBarGetSubMenu, 0, CommandGameMenu));
    if (gameMenu == nullptr) {
        return;
    }
    plat::Menu* languages = plat::subMenu(gameMenu, LanguagePopupPosition);
    if (languages == nullptr) {
        return;
    }
    if (game.languageId == 0 || game.languageId == UsEnglish) {
        plat::checkMenuItem(languages, CommandLanguageBase, true);
    }
    plat::FindData found;
    plat::FindHandle* search = plat::findFirstFile(readInstallDir() + u"\\mui.*.dll", found);
    if (search == nullptr) {
        return;
    }
    std::int32_t k = 1;
    do {
        const std::size_t dot = found.name.find(u'.');
        const std::int32_t id = dot == std::u16string::npos ? 0 : parseHexLcid(found.name.substr(dot + 1));
        std::u16string name = found.name;  // a file that names no language is listed as it is
        if (id != 0 && !plat::nativeLanguageName(static_cast<std::uint32_t>(id), name)) {
            char text[32];
            std::snprintf(text, sizeof text, "Locale %#X", static_cast<unsigned>(id));
            name = ascii(text);
        }
        const auto command = CommandLanguageBase + static_cast<std::uint32_t>(k);
        plat::appendMenuItem(languages, command, name);
        plat::checkMenuItem(languages, command, id == game.languageId);
        game.languageIds[k] = id;
        ++k;
    } while (k < LanguageSlots && plat::findNextFile(search, found));
    plat::findClose(search);
}

void selectLanguage(Game& game, std::int32_t k) {
    if (k < 0 || k >= LanguageSlots) {
        return;
    }
    const std::int32_t id = game.languageIds[k];
    loadLanguagePack(id);
    game.languageId = id;
    writeLanguageSetting(id);
    if (game.hwndMenuBar != nullptr) {
        plat::destroyWindow(game.hwndMenuBar);
    }
    game.hwndMenuBar = createGameMenuBar(game.hwndGame);
    if (game.hwndMenuBar == nullptr) {
        return;
    }
    buildLanguageMenu(game);
    if (game.state != StateTitle && game.state != StateScoreTable) {
        plat::sendMessage(game.hwndMenuBar, plat::MsgMenuBarHideButton, CommandRules, 0);
    }
    // A new bar starts with the sound-on picture; a muted game keeps showing that it is muted.
    if (game.soundOn == 0) {
        plat::MenuBarButtonInfo info;
        info.image = 1;
        plat::sendMessage(game.hwndMenuBar, plat::MsgMenuBarSetButtonInfo, CommandSound,
                          reinterpret_cast<plat::LParam>(&info));
    }
}
