// Menus loaded from a template: pop-ups by position, check marks by command through nested pop-ups, appending.
#include <gtest/gtest.h>

#include "platform/ui.h"
#include "platform/ui/menu_model.h"
#include "tests/platform/ui/ui_resources.h"

namespace {

// Checks how a loaded menu tree is walked, marked, extended and destroyed. Each test loads its own
// module and menu, then reaches the Game pop-up at position 0 of the bar and, inside it, the
// Language pop-up at position 4. TearDown destroys the menu while the module is still held,
// because the module is released only with the fixture's members.
class Menus : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(module_, nullptr);
        menu_ = plat::loadMenu(module_.get(), ui_test::MenuBarId);
        ASSERT_NE(menu_, nullptr);
    }
    void TearDown() override { plat::destroyMenu(menu_); }

    ui_test::ModulePtr module_ = ui_test::uiModule();
    plat::Menu* menu_ = nullptr;
};

TEST_F(Menus, PopupsAreFoundByPosition) {
    plat::Menu* game = plat::subMenu(menu_, 0);
    ASSERT_NE(game, nullptr);
    // Separators and the nested pop-up count as items, so positions 0 to 5 are valid and 6 is the
    // first past the end.
    ASSERT_EQ(game->items.size(), 6u);
    EXPECT_EQ(game->items[0].text, u"New Game");
    EXPECT_EQ(game->items[0].command, 40004);
    EXPECT_EQ(game->items[1].kind, plat::MenuItemTemplate::Kind::Separator);
    plat::Menu* languages = plat::subMenu(game, 4);
    ASSERT_NE(languages, nullptr);
    ASSERT_EQ(languages->items.size(), 1u);
    EXPECT_EQ(languages->items[0].text, u"English");
    // Items that are no pop-ups, and positions past the end, have no sub-menu.
    EXPECT_EQ(plat::subMenu(game, 0), nullptr);
    EXPECT_EQ(plat::subMenu(game, 6), nullptr);
    EXPECT_EQ(plat::subMenu(game, -1), nullptr);
    EXPECT_EQ(plat::subMenu(nullptr, 0), nullptr);
}

TEST_F(Menus, CheckingFindsTheCommandInNestedPopups) {
    plat::Menu* game = plat::subMenu(menu_, 0);
    EXPECT_TRUE(plat::checkMenuItem(game, 3000, true));
    EXPECT_TRUE(plat::subMenu(game, 4)->items[0].checked);
    // Starts one level higher than the call that set the mark, so the search must pass through
    // Game and Language to clear it.
    EXPECT_TRUE(plat::checkMenuItem(menu_, 3000, false));
    EXPECT_FALSE(plat::subMenu(game, 4)->items[0].checked);
    EXPECT_FALSE(plat::checkMenuItem(game, 12345, true));
    EXPECT_FALSE(plat::checkMenuItem(nullptr, 3000, true));
}

TEST_F(Menus, AppendedItemsFollowAndCanBeChecked) {
    plat::Menu* languages = plat::subMenu(plat::subMenu(menu_, 0), 4);
    EXPECT_TRUE(plat::appendMenuItem(languages, 3001, u"Deutsch"));
    EXPECT_TRUE(plat::appendMenuItem(languages, 3002, u"Locale 0X41D"));
    ASSERT_EQ(languages->items.size(), 3u);
    EXPECT_EQ(languages->items[2].text, u"Locale 0X41D");
    // Searches from the bar, so an appended command must be found like a loaded one; its neighbour
    // 3001 must stay unmarked.
    EXPECT_TRUE(plat::checkMenuItem(menu_, 3002, true));
    EXPECT_TRUE(languages->items[2].checked);
    EXPECT_FALSE(languages->items[1].checked);
    EXPECT_FALSE(plat::appendMenuItem(nullptr, 3003, u"x"));
}

TEST_F(Menus, MissingMenusAndForeignPointersAreHarmless) {
    EXPECT_EQ(plat::loadMenu(module_.get(), 999), nullptr);
    EXPECT_EQ(plat::loadMenu(nullptr, 107), nullptr);
    plat::destroyMenu(plat::subMenu(menu_, 0));  // a pop-up belongs to its menu: not destroyed on its own
    // Language is reached through Game, so this fails if the call above took the pop-up apart.
    EXPECT_NE(plat::subMenu(plat::subMenu(menu_, 0), 4), nullptr);
    plat::destroyMenu(nullptr);
}

}  // namespace
