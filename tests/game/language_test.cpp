// Language packs: the file-name numbers, the Language menu's entries and the remembered choice.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "game_rig.h"
#include "lang/language_pack.h"
#include "platform/data/byte_io.h"
#include "platform/data/resource_format.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "store/settings.h"

namespace {

// Records "\Quorble" as the installation folder and makes it; returns its host path.
std::filesystem::path makeInstallFolder() {
    plat::RegKey* key = nullptr;
    EXPECT_TRUE(plat::regCreateKey(u"\\SOFTWARE\\Apps\\Brellix Quorble", &key));
    plat::regSetString(key, u"InstallDir", u"\\Quorble");
    plat::regCloseKey(key);
    const auto folder = plat::deviceRoot() / "Quorble";
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(Language, HexNumberAfterTheDot) {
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
            std::ofstream(folder / name) << "not a pack";
        }
        std::lock_guard lock(game.gameLock);
        buildLanguageMenu(game);
        EXPECT_EQ(game.languageIds[0], 0);
        EXPECT_EQ((std::set<std::int32_t>{game.languageIds[1], game.languageIds[2]}),
                  (std::set<std::int32_t>{0x407, 0x41D}));
        EXPECT_EQ(game.languageIds[3], 0);

        const std::int32_t german = game.languageIds[1] == 0x407 ? 1 : 2;
        game.state = StateIdle;
        selectLanguage(game, german);
        EXPECT_EQ(game.languageId, 0x407);
        EXPECT_EQ(packModule, nullptr) << "a file that is not a pack leaves the built-in texts";
        EXPECT_NE(game.hwndMenuBar, nullptr);
        std::int32_t stored = 0;
        EXPECT_TRUE(readLanguageSetting(stored));
        EXPECT_EQ(stored, 0x407);
        selectLanguage(game, 0);
        EXPECT_TRUE(readLanguageSetting(stored));
        EXPECT_EQ(stored, 0);
    });
}

// A 1-bit DIB of the given size: a small header and palette, and the pixels as zeros.
std::vector<std::uint8_t> blankDib(std::int32_t width, std::int32_t height) {
    plat::bytes::Writer out;
    for (std::uint32_t v : {40u, std::uint32_t(width), std::uint32_t(height)}) out.u32(v);
    out.u16(1);
    out.u16(1);
    for (int i = 0; i < 6; ++i) out.u32(0);
    out.u32(0x000000);
    out.u32(0xFFFFFF);
    const std::size_t stride = (std::size_t(width) + 31) / 32 * 4;
    out.bytes().resize(out.size() + stride * std::size_t(height));
    return std::move(out.bytes());
}

// A pack holding a good and an out-of-bounds dialog, a good menu, and a good and an oversized bitmap.
std::vector<std::uint8_t> hostilePack() {
    plat::DialogTemplate good;
    good.width = 100;
    good.height = 60;
    good.controls.push_back({plat::DialogControlTemplate::Kind::Button, 1, 10, 10, 40, 12, u"OK", 0});
    plat::DialogTemplate huge = good;
    huge.fontPoints = 0x7FFFFFFF;
    huge.controls.front().x = 0x7FFFFFF0;
    std::vector<plat::MenuItemTemplate> menu(1);
    menu[0].text = u"Spiel";
    menu[0].command = 40004;
    using plat::ResType;
    return plat::resfmt::writeContainer({
        {std::uint16_t(ResType::Dialog), 177, plat::resfmt::encodeDialog(huge)},
        {std::uint16_t(ResType::Dialog), 178, plat::resfmt::encodeDialog(good)},
        {std::uint16_t(ResType::Menu), 107, plat::resfmt::encodeMenu(menu)},
        {std::uint16_t(ResType::Bitmap), 170, blankDib(3000, 3000)},  // 9 Mpx
        {std::uint16_t(ResType::Bitmap), 171, blankDib(48, 16)},
    });
}

TEST(Language, UnusablePackResourcesGiveWayToTheProgramsOwn) {
    withGame([](Game& game) {
        const auto folder = makeInstallFolder();
        const auto bytes = hostilePack();
        std::ofstream(folder / "mui.0407.dll", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::lock_guard lock(game.gameLock);
        ASSERT_TRUE(loadLanguagePack(0x407));
        ASSERT_NE(packModule, nullptr);

        EXPECT_EQ(dialogModule(177), appInstance) << "a template out of bounds is not laid out";
        EXPECT_EQ(dialogModule(178), packModule);
        EXPECT_EQ(dialogModule(179), appInstance) << "missing from the pack";

        const std::pair<std::uint32_t, const plat::Module*> bars[] = {{170, appInstance}, {171, packModule}};
        for (const auto& [bitmapId, expected] : bars) {
            plat::MenuBarRequest request;
            request.parent = game.hwndGame;
            request.menuBarId = 107;
            request.module = appInstance;
            request.bitmapId = bitmapId;
            ::createMenuBar(request);
            EXPECT_EQ(request.module, expected) << "bitmap " << bitmapId;
            if (request.menuBar != nullptr) plat::destroyWindow(request.menuBar);
        }
        loadLanguagePack(0);
    });
}

}  // namespace
