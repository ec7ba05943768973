// Language packs: the file-name numbers, the Language menu's entries and the remembered choice.
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_rig.h"
#include "lang/language_pack.h"
#include "platform/data/byte_io.h"
#include "platform/data/resource_format.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "res/resources.h"
#include "store/settings.h"

namespace {

using plat::ResType;
using Resources = std::vector<plat::resfmt::Resource>;

// What a pack holds, made from the program's own resources as a translation would be: the same ids, with
// "Neues Spiel" for "New Game" and "Spiel" for "Game".
Resources germanResources() {
    // Copies a chosen few of the program's resources, rewrites the first menu item and adds two
    // strings. A container or menu that cannot be read gives an empty list, which the control load
    // in the damage test would then show up.
    const auto own = quorbleResources();
    const auto entries = plat::resfmt::readContainer(own);
    Resources out;
    if (!entries) return out;
    for (const auto& e : *entries) {
        const auto type = static_cast<ResType>(e.type);
        // Strings 40003 and 40009 are not picked here, because they are added with new texts below
        // and would otherwise be in the pack twice.
        const bool wanted = (type == ResType::Dialog && e.id >= 176 && e.id <= 179) ||
                            ((type == ResType::Menu || type == ResType::RcData) && e.id == 107) ||
                            (type == ResType::Bitmap && (e.id == 170 || e.id == 180 || e.id == 181)) ||
                            (type == ResType::String && (e.id == 40006 || e.id == 40010));
        if (!wanted) continue;
        // An entry holds just an offset and a size into own, so the bytes are copied out to be
        // changed and to outlive it.
        std::vector<std::uint8_t> data(own.begin() + e.offset, own.begin() + e.offset + e.size);
        if (type == ResType::Menu) {
            std::vector<plat::MenuItemTemplate> menu;
            if (!plat::resfmt::decodeMenu(data, menu)) return {};
            // The first item of the first menu. at() throws if the menu has another shape, where
            // [] would be undefined.
            menu.at(0).children.at(0).text = u"Neues Spiel";
            data = plat::resfmt::encodeMenu(menu);
        }
        out.push_back({e.type, e.id, std::move(data)});
    }
    out.push_back({std::uint16_t(ResType::String), 40003, plat::resfmt::encodeString(u"Spiel")});
    out.push_back({std::uint16_t(ResType::String), 40009, plat::resfmt::encodeString(u"Regeln")});
    return out;
}

// The pack with one resource's bytes changed by `damage`.
std::vector<std::uint8_t> damagedPack(ResType type, std::uint32_t id,
                                      const std::function<void(std::vector<std::uint8_t>&)>& damage) {
    Resources resources = germanResources();
    for (auto& r : resources) {
        // The damage is done before the container is written, so the container's own sizes and
        // offsets fit the changed data and the fault lies inside the one resource.
        if (r.type == std::uint16_t(type) && r.id == id) damage(r.data);
    }
    return plat::resfmt::writeContainer(std::move(resources));
}

void putLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
    // Low byte first: 0x7FFFFFF0 is stored as F0 FF FF 7F. Bytes that would fall past the end are
    // skipped, so a short buffer is not overrun.
    for (std::size_t i = 0; i < 4 && at + i < bytes.size(); ++i) bytes[at + i] = std::uint8_t(value >> (8 * i));
}

// The first item of the menu bar's Game menu: "New Game" from the program, "Neues Spiel" from the pack.
std::u16string firstGameItem(plat::Window* bar) {
    // The message returns the submenu's handle as an integer, hence the cast.
    auto* menu = reinterpret_cast<plat::Menu*>(plat::sendMessage(bar, plat::MsgMenuBarGetSubMenu, 0, CommandGameMenu));
    plat::MenuItemInfo item;
    return plat::getMenuItemInfo(menu, 0, item) ? item.text : u"(no menu)";
}

// A 1-bit DIB of the given size: a small header and palette, and the pixels as zeros.
std::vector<std::uint8_t> blankDib(std::int32_t width, std::int32_t height) {
    plat::bytes::Writer out;
    for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)}) out.u32(v);
    // One plane and one bit per pixel; with the six zeros after them they complete the 40-byte
    // header, and two palette colours follow.
    out.u16(1);
    out.u16(1);
    for (int i = 0; i < 6; ++i) out.u32(0);
    out.u32(0x000000);
    out.u32(0xFFFFFF);
    // Rows are padded to whole 32-bit words: 3000 pixels take 94 words, or 376 bytes, so 3000 rows
    // need 1,128,000 bytes. A picture of 9 million pixels thus fits in a small file whose sizes
    // are all true.
    const std::size_t stride = (std::size_t(width) + 31) / 32 * 4;
    out.bytes().resize(out.size() + stride * std::size_t(height));
    return std::move(out.bytes());
}

// A case of the damage test: a name for the failure messages and a function that builds the file's
// bytes when its turn comes.
struct HostilePack {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
};

// Packs that are damaged, cut short or lie about their sizes, loaded the way the game loads them: each is
// refused without harm, and the menu bar and the dialogs stay the program's own.
TEST(Language, DamagedPacksAreRefusedAndTheBuiltInTextsStay) {
    const auto valid = [] { return plat::resfmt::writeContainer(germanResources()); };
    const HostilePack packs[] = {
        {"empty file", [] { return std::vector<std::uint8_t>{}; }},
        {"not a pack", [] {
             const std::string text = "MZ this is no resource container";
             return std::vector<std::uint8_t>(text.begin(), text.end());
         }},
        {"cut in half", [&] {
             auto bytes = valid();
             bytes.resize(bytes.size() / 2);
             return bytes;
         }},
        {"file size field too big", [&] {
             auto bytes = valid();
             // Byte 12 of the header holds the file's size; here it claims 100 bytes more than
             // there are.
             putLe32(bytes, 12, std::uint32_t(bytes.size() + 100));
             return bytes;
         }},
        {"entry size past the end", [&] {
             auto bytes = valid();
             // The entries start after 16 header bytes, and an entry's size is 12 bytes into it.
             // Added to any offset beyond the header, this size passes 2^31, so a signed 32-bit
             // sum would wrap.
             putLe32(bytes, 16 + 12, 0x7FFFFFF0u);
             return bytes;
         }},
        {"entry offset past the end", [&] {
             auto bytes = valid();
             putLe32(bytes, 16 + 8, std::uint32_t(bytes.size() + 4));
             return bytes;
         }},
        {"menu cut short", [] { return damagedPack(ResType::Menu, 107, [](auto& d) { d.resize(d.size() - 3); }); }},
        {"dialog cut short", [] { return damagedPack(ResType::Dialog, 177, [](auto& d) { d.resize(d.size() / 2); }); }},
        {"dialog with a control count that lies", [] {
             return damagedPack(ResType::Dialog, 178, [](auto& d) { d.push_back(0); });
         }},
        {"bitmap that claims 30000 columns", [] {
             // A DIB's width is at byte 4, after the header size, as blankDib writes it. The pixel
             // data stays as it was, far too little for such a width.
             return damagedPack(ResType::Bitmap, 170, [](auto& d) { putLe32(d, 4, 30000); });
         }},
        {"bitmap cut short", [] { return damagedPack(ResType::Bitmap, 181, [](auto& d) { d.resize(40); }); }},
        {"odd-sized text", [] { return damagedPack(ResType::String, 40003, [](auto& d) { d.push_back(0); }); }},
        {"dialog whose font and control lie near 2^31", [] {
             return damagedPack(ResType::Dialog, 177, [](auto& d) {
                 plat::DialogTemplate dialog;
                 // On a failed decode the data would stay undamaged, the pack would load, and the
                 // check for a refusal would report it.
                 if (!plat::resfmt::decodeDialog(d, dialog) || dialog.controls.empty()) return;
                 dialog.fontPoints = 0x7FFFFFFF;
                 dialog.controls.front().x = 0x7FFFFFF0;
                 // Encoded again in the proper form, so it is the values that must be refused:
                 // adding to numbers this near 2^31 would overflow.
                 d = plat::resfmt::encodeDialog(dialog);
             });
         }},
        {"bitmap of 9 Mpx", [] { return damagedPack(ResType::Bitmap, 170, [](auto& d) { d = blankDib(3000, 3000); }); }},
    };
    withGame([&](Game& game) {
        // This test records no installation folder, and the pack is found in the device's root.
        const auto file = plat::deviceRoot() / "mui.0407.dll";
        const auto install = [&](const std::vector<std::uint8_t>& bytes) {
            // trunc leaves nothing of the previous pack behind a shorter one, and the temporary
            // stream is closed at the end of the statement, so the bytes are on the disk before
            // the load.
            std::ofstream(file, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        };
        const auto rebuildBar = [&] {
            // Destroyed and built anew after a load, so that its texts come from whatever
            // resources are now in force.
            plat::destroyWindow(game.hwndMenuBar);
            game.hwndMenuBar = createGameMenuBar(game.hwndGame);
            return game.hwndMenuBar;
        };
        // The undamaged pack is taken, as a control.
        install(valid());
        ASSERT_TRUE(loadLanguagePack(0x407));
        ASSERT_NE(rebuildBar(), nullptr);
        EXPECT_EQ(firstGameItem(game.hwndMenuBar), u"Neues Spiel");

        for (const HostilePack& pack : packs) {
            install(pack.bytes());
            EXPECT_FALSE(loadLanguagePack(0x407)) << pack.name;
            // A refused load also drops the pack in use before it: in the first round that is the
            // good one loaded above.
            EXPECT_EQ(packModule, nullptr) << pack.name;
            ASSERT_NE(rebuildBar(), nullptr) << pack.name;
            EXPECT_EQ(firstGameItem(game.hwndMenuBar), u"New Game") << pack.name;
        }

        // A menu-bar definition the pack garbles leaves the whole bar to the program; the pack still loads.
        install(damagedPack(ResType::RcData, 107, [](auto& d) { d.resize(4); }));
        EXPECT_TRUE(loadLanguagePack(0x407));
        ASSERT_NE(rebuildBar(), nullptr);
        EXPECT_EQ(firstGameItem(game.hwndMenuBar), u"New Game");
        // Goes back to the built-in texts, so the pack does not stay loaded after the test.
        loadLanguagePack(0);
    });
}

// Records "\Quorble" as the installation folder and makes it; returns its host path.
std::filesystem::path makeInstallFolder() {
    plat::RegKey* key = nullptr;
    EXPECT_TRUE(plat::regCreateKey(u"\\SOFTWARE\\Apps\\Brellix Quorble", &key));
    plat::regSetString(key, u"InstallDir", u"\\Quorble");
    plat::regCloseKey(key);
    // The registry holds the path as the device sees it; the same folder on the host lies under
    // deviceRoot().
    const auto folder = plat::deviceRoot() / "Quorble";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(Language, HexNumberAfterTheDot) {
    // Reading stops at the dot, in either letter case, and a name without hex digits gives 0. ":"
    // gives 10 because its code, 0x3A, is ten above that of "0". Nine digits keep the low 32 bits:
    // 0x123456789 becomes 0x23456789.
    const std::pair<std::u16string_view, std::int32_t> cases[] = {
        {u"0407.dll", 0x407}, {u"41d.dll", 0x41D}, {u"41D", 0x41D}, {u"xyz.dll", 0},
        {u"", 0},             {u":", 10},          {u"123456789", 0x23456789},
    };
    for (const auto& [text, id] : cases) {
        EXPECT_EQ(parseHexLcid(text), id) << std::string(text.begin(), text.end());
    }
}

TEST(Language, MenuListsThePacksAndTheChoiceIsRemembered) {
    withGame([](Game& game) {
        const auto folder = makeInstallFolder();
        for (const char* name : {"mui.0407.dll", "mui.41d.dll", "other.dll"}) {
            // The contents are no pack on purpose: the menu goes by the file names, and
            // "other.dll" must not get an entry.
            std::ofstream(folder / name) << "not a pack";
        }
        std::lock_guard lock(game.gameLock);
        buildLanguageMenu(game);
        EXPECT_EQ(game.languageIds[0], 0);
        // Compared as a set, because the order in which the folder lists its files is not fixed.
        // Entry 0 is the built-in language, with id 0.
        EXPECT_EQ((std::set<std::int32_t>{game.languageIds[1], game.languageIds[2]}),
                  (std::set<std::int32_t>{0x407, 0x41D}));
        EXPECT_EQ(game.languageIds[3], 0);

        const std::int32_t german = game.languageIds[1] == 0x407 ? 1 : 2;
        game.state = StateIdle;
        selectLanguage(game, german);
        // The choice is kept and stored even though its file could not be loaded; the texts alone
        // fall back.
        EXPECT_EQ(game.languageId, 0x407);
        EXPECT_EQ(packModule, nullptr) << "a file that is not a pack leaves the built-in texts";
        EXPECT_NE(game.hwndMenuBar, nullptr);
        std::int32_t stored = 0;
        EXPECT_TRUE(readLanguageSetting(stored));
        EXPECT_EQ(stored, 0x407);
        selectLanguage(game, 0);
        // Going back to the built-in language stores a 0 and does not remove the setting, so the
        // read still succeeds.
        EXPECT_TRUE(readLanguageSetting(stored));
        EXPECT_EQ(stored, 0);
    });
}

}  // namespace
