// Reading the menu-bar definition: the game's 46 bytes, and short, oversized or damaged definitions.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/ui/menu_bar_definition.h"
#include "tests/platform/ui/ui_resources.h"

namespace {

using ui_test::words;

// Two leading words give the menu id and the button count. Each button then takes seven words:
// image, command, state, style, caption, tooltip and sub-menu. That is 2 + 3 * 7 = 23 words of two
// bytes, 46 bytes.
const std::vector<std::uint8_t> gameDefinition = words({107, 3,                                  //
                                                        -2, 40001, 4, 0x18, 40003, 0, 0,          //
                                                        0, 40006, 4, 0x10, 0, 40006, 0xFFFF,      //
                                                        2, 40010, 0x0C, 0x10, 40009, 40010, 0xFFFF});

TEST(MenuBarDefinition, TheGamesFortySixBytes) {
    ASSERT_EQ(gameDefinition.size(), 46u);
    plat::MenuBarDefinition def;
    ASSERT_TRUE(plat::parseMenuBarDefinition(gameDefinition, def));
    EXPECT_EQ(def.menuId, 107);
    ASSERT_EQ(def.buttons.size(), 3u);
    const auto& game = def.buttons[0];
    EXPECT_EQ(game.image, -2);
    EXPECT_EQ(game.command, 40001);
    EXPECT_EQ(game.state, plat::MenuBarStateEnabled);
    EXPECT_EQ(game.style, plat::MenuBarStyleDropDown | plat::MenuBarStyleAutoSize);
    EXPECT_EQ(game.captionId, 40003);
    EXPECT_EQ(game.tooltipId, 0);
    EXPECT_EQ(game.subMenu, 0);
    const auto& rules = def.buttons[2];
    EXPECT_EQ(rules.image, 2);
    EXPECT_EQ(rules.command, 40010);
    // The state word 0x0C combines enabled (4) with hidden (8).
    EXPECT_EQ(rules.state, plat::MenuBarStateEnabled | plat::MenuBarStateHidden);
    EXPECT_EQ(rules.captionId, 40009);
    EXPECT_EQ(rules.tooltipId, 40010);
    EXPECT_EQ(rules.subMenu, plat::MenuBarNoSubMenu);
}

TEST(MenuBarDefinition, ABarWithoutButtonsAndTrailingPaddingAreFine) {
    plat::MenuBarDefinition def;
    EXPECT_TRUE(plat::parseMenuBarDefinition(words({107, 0}), def));
    EXPECT_TRUE(def.buttons.empty());
    auto padded = gameDefinition;
    // Two more zero bytes make 48. The count decides how many buttons are read, so what follows
    // the third is ignored.
    padded.insert(padded.end(), {0, 0});
    EXPECT_TRUE(plat::parseMenuBarDefinition(padded, def));
    EXPECT_EQ(def.buttons.size(), 3u);
}

TEST(MenuBarDefinition, RejectsDefinitionsShorterThanTheirCountAndHugeCounts) {
    plat::MenuBarDefinition def;
    // A marker value: if it is still 5 after the failed calls, none of them wrote a partial
    // result.
    def.menuId = 5;
    EXPECT_FALSE(plat::parseMenuBarDefinition({}, def));
    EXPECT_FALSE(plat::parseMenuBarDefinition(words({107}), def));
    EXPECT_FALSE(plat::parseMenuBarDefinition(words({107, 1, 0, 1, 2, 3, 4, 5}), def));  // six of seven words
    EXPECT_FALSE(plat::parseMenuBarDefinition(words({107, 0xFFFF}), def));
    // All 4 + 17 * 14 = 242 bytes are present here, so the refusal can only come from a limit on
    // the count, not from missing data.
    std::vector<std::uint8_t> seventeen = words({107, 17});
    seventeen.resize(4 + 17 * 14);
    EXPECT_FALSE(plat::parseMenuBarDefinition(seventeen, def));
    EXPECT_EQ(def.menuId, 5);  // untouched by a rejected definition
    // Tries every prefix from 0 to 45 bytes. The full definition has no spare byte, so each of
    // them must fail.
    for (std::size_t size = 0; size < gameDefinition.size(); ++size) {
        const std::vector<std::uint8_t> cut(gameDefinition.begin(), gameDefinition.begin() + std::ptrdiff_t(size));
        EXPECT_FALSE(plat::parseMenuBarDefinition(cut, def)) << size;
    }
}

TEST(MenuBarDefinition, RandomDamageNeverReadsPastTheBytes) {
    // The fixed seed gives the same sequence on every run, so a failing round can be repeated.
    std::mt19937 random(77);
    for (int round = 0; round < 5000; ++round) {
        auto bytes = gameDefinition;
        // Lengths run from 0 to 59, on both sides of the real 46, with added bytes zero. About one
        // byte in eight is then replaced, which can hit the count as well as the buttons.
        bytes.resize(std::size_t(random() % 60));
        for (auto& b : bytes) {
            if (random() % 8 == 0) b = std::uint8_t(random());
        }
        plat::MenuBarDefinition def;
        if (plat::parseMenuBarDefinition(bytes, def)) {
            // An accepted definition may not claim more buttons than its bytes hold: three need 4
            // + 14 * 3 = 46.
            EXPECT_LE(4 + 14 * def.buttons.size(), bytes.size());
        }
    }
}

}  // namespace
