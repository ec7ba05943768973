// Language packs: the file-name numbers, the Language menu's entries and the remembered choice.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "game_rig.h"
#include "lang/language_pack.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "store/settings.h"

namespace {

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
        plat::RegKey* key = nullptr;
        ASSERT_TRUE(plat::regCreateKey(u"\\SOFTWARE\\Apps\\Brellix Quorble", &key));
        plat::regSetString(key, u"InstallDir", u"\\Quorble");
        plat::regCloseKey(key);
        const auto folder = plat::deviceRoot() / "Quorble";
        std::filesystem::create_directories(folder);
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

}  // namespace
