// The menu bar: built from its definition, its pictures and buttons, the messages it answers, and the Game menu
// with its Language sub-menu opened, chosen from and closed by stylus and keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/navbar.h"
#include "platform/core/test_device.h"
#include "platform/gfx.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/menu_popup.h"
#include "platform/ui/ui_common.h"
#include "tests/platform/ui/ui_device.h"
#include "tests/platform/ui/ui_resources.h"

using namespace plat;

namespace {

// The bar fills rows 294 to 319 at the foot of a 240 by 320 screen, and 307 is its middle row.
constexpr std::int32_t BarTop = 294;
constexpr std::int32_t BarMiddle = 307;

// Looks for one pixel of exactly this colour anywhere in the bar, so a picture is recognised by
// its colour without knowing where its button lies.
bool barShows(const Bitmap& screen, Colour colour) {
    for (std::int32_t y = BarTop; y < 320; ++y) {
        for (std::int32_t x = 0; x < 240; ++x) {
            if (ui_test::screenPixel(screen, x, y) == colour) return true;
        }
    }
    return false;
}

// The middle of the first run of `colour` across the bar's middle row; -1 when none.
std::int32_t barColumnOf(const Bitmap& screen, Colour colour) {
    std::int32_t first = -1, last = -1;
    for (std::int32_t x = 0; x < 240; ++x) {
        if (ui_test::screenPixel(screen, x, BarMiddle) == colour) {
            if (first < 0) first = x;
            last = x;
        } else if (first >= 0) {
            // Stops at the end of the first run. Otherwise a second patch of the same colour
            // further right would stretch the run and move the middle between the two.
            break;
        }
    }
    return first < 0 ? -1 : (first + last) / 2;
}

// The Game button starts at x = 0 and is its caption plus 12 pixels wide. A caption of 30 pixels
// would give a button of 42 and a middle of 21.
std::int32_t gameButtonMiddle() { return (measureText(ui::shellFont(), u"Game").x + 12) / 2; }

// Where the items of the Game menu and of its Language sub-menu lie on the screen.
struct MenuGeometry {
    Rect game;
    std::vector<Rect> gameItems;
    Rect languages;
    std::vector<Rect> languageItems;
};

// Works out where the menus will open from the same layout function the tests share with the user
// interface, so taps can be aimed before anything is on the screen. Item 4 of the Game menu must
// have a sub-menu. The rectangles describe the menu as it is now: items added later are not in
// them.
MenuGeometry geometryOf(Menu* gameMenu) {
    MenuGeometry g;
    const Point size = ui::menuLayout(*gameMenu, g.gameItems);
    // The Game menu stands on the bar's top edge at the left of the screen. menuLayout counts
    // items from the menu's own corner, so they are moved to screen coordinates next.
    g.game = {0, BarTop - size.y, size.x, BarTop};
    for (Rect& r : g.gameItems) r = r.offset(g.game.left, g.game.top);
    const Point inner = ui::menuLayout(*subMenu(gameMenu, 4), g.languageItems);
    // The sub-menu starts one pixel above its item and overlaps the Game menu by two pixels. When
    // it would run over the bar it moves up until its foot rests on BarTop.
    std::int32_t top = g.gameItems[4].top - 1;
    if (top + inner.y > BarTop) top = BarTop - inner.y;
    g.languages = {g.game.right - 2, top, g.game.right - 2 + inner.x, top + inner.y};
    for (Rect& r : g.languageItems) r = r.offset(g.languages.left, g.languages.top);
    return g;
}

Point middle(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class MenuBarTest : public testing::Test {
protected:
    // Runs `body` on a device with a stand-in game window and its menu bar made from the test module.
    void withBar(const std::function<void(Window* game, Window* bar)>& body) {
        // A new device for each call, so a test may call withBar several times and start each time
        // with a fresh window and bar.
        test::TestDevice device;
        device.run(test::asMain([&] {
            Window* game = ui_test::makeGameWindow();
            MenuBarRequest request;
            request.parent = game;
            request.menuBarId = ui_test::MenuBarId;
            request.module = module_.get();
            request.bitmapId = ui_test::ButtonBitmapId;
            request.imageCount = 2;
            // A failed ASSERT leaves just this lambda: the body is then not run and the test is
            // marked as failed.
            ASSERT_TRUE(createMenuBar(request));
            ASSERT_NE(request.menuBar, nullptr);
            ui_test::pump();
            // Drops what the window received while the bar was being built. The tests compare the
            // complete list of commands, so one left over would break them.
            ui_test::recorded().clear();
            body(game, request.menuBar);
        }));
    }

    // Kept in the fixture so that the module outlives every device and bar that takes its
    // resources from it.
    ui_test::ModulePtr module_ = ui_test::uiModule();
};

TEST_F(MenuBarTest, ANewBarShowsTheGameMenuAndTheSoundPictureWithTheRulesButtonHidden) {
    withBar([](Window* game, Window* bar) {
        // The right and bottom edges of a Rect are exclusive: rows 294 to 319 and columns 0 to
        // 239.
        EXPECT_EQ(windowRect(bar), (Rect{0, 294, 240, 320}));
        EXPECT_EQ(parentWindow(bar), game);
        EXPECT_EQ(foregroundWindow(), game);  // the bar takes neither the foreground nor the keys
        const Bitmap screen = test::captureScreen();
        EXPECT_TRUE(barShows(screen, ui_test::PictureColours[0]));
        EXPECT_FALSE(barShows(screen, ui_test::PictureColours[1]));
        EXPECT_FALSE(barShows(screen, ui_test::PictureColours[2]));
        EXPECT_FALSE(barShows(screen, ui_test::PictureSurround));  // the strip's corner colour is transparent
        // The picture sits right of the Game caption.
        EXPECT_GT(barColumnOf(screen, ui_test::PictureColours[0]), 2 * gameButtonMiddle());
    });
}

TEST_F(MenuBarTest, AnswersHideShowAndPictureRequests) {
    withBar([](Window*, Window* bar) {
        // wParam names the button by its command id. For MsgMenuBarHideButton an lParam of 0 shows
        // the button and 1 hides it, and the answer 1 says that the button was found.
        EXPECT_EQ(sendMessage(bar, MsgMenuBarIsButtonHidden, 40010, 0), 1);
        EXPECT_EQ(sendMessage(bar, MsgMenuBarHideButton, 40010, 0), 1);
        ui_test::pump();
        EXPECT_TRUE(barShows(test::captureScreen(), ui_test::PictureColours[2]));
        EXPECT_EQ(sendMessage(bar, MsgMenuBarIsButtonHidden, 40010, 0), 0);
        EXPECT_EQ(sendMessage(bar, MsgMenuBarHideButton, 40010, 1), 1);
        ui_test::pump();
        EXPECT_FALSE(barShows(test::captureScreen(), ui_test::PictureColours[2]));
        EXPECT_EQ(sendMessage(bar, MsgMenuBarIsButtonHidden, 40010, 0), 1);
        EXPECT_EQ(sendMessage(bar, MsgMenuBarHideButton, 999, 1), 0);
        // An unknown command also answers 0, the same as a button that is showing, so this answer
        // alone does not prove that a button exists.
        EXPECT_EQ(sendMessage(bar, MsgMenuBarIsButtonHidden, 999, 0), 0);

        MenuBarButtonInfo info;
        // Gives button 40006 the second picture of the strip, so the colour of the first one must
        // vanish from the bar.
        info.image = 1;
        EXPECT_EQ(sendMessage(bar, MsgMenuBarSetButtonInfo, 40006, LParam(&info)), 1);
        ui_test::pump();
        Bitmap screen = test::captureScreen();
        EXPECT_TRUE(barShows(screen, ui_test::PictureColours[1]));
        EXPECT_FALSE(barShows(screen, ui_test::PictureColours[0]));
        MenuBarButtonInfo wrongSize;
        // The size field has to match the structure. A request with another size, or with no
        // structure at all, answers 0 and leaves picture 1 in place, as the last screen check here
        // shows.
        wrongSize.size = 8;
        wrongSize.image = 0;
        EXPECT_EQ(sendMessage(bar, MsgMenuBarSetButtonInfo, 40006, LParam(&wrongSize)), 0);
        EXPECT_EQ(sendMessage(bar, MsgMenuBarSetButtonInfo, 40006, 0), 0);
        ui_test::pump();
        EXPECT_TRUE(barShows(test::captureScreen(), ui_test::PictureColours[1]));

        // This request takes the command id in lParam, unlike the hide requests, which take it in
        // wParam. The answer is the menu's pointer, or 0 for a button without a sub-menu such as
        // 40006.
        auto* menu = reinterpret_cast<Menu*>(sendMessage(bar, MsgMenuBarGetSubMenu, 0, 40001));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->items[0].text, u"New Game");
        EXPECT_NE(subMenu(menu, 4), nullptr);  // Language
        EXPECT_EQ(sendMessage(bar, MsgMenuBarGetSubMenu, 0, 40006), 0);
    });
}

TEST_F(MenuBarTest, TheSoundRequestFromAnotherThreadIsAnsweredToo) {
    withBar([](Window*, Window* bar) {
        LResult answer = 0;
        // The message is sent from the user's thread but handled on the thread that owns the bar.
        // That thread must therefore keep serving messages while the sender waits, and the answer
        // may be read only once serve has returned.
        ui_test::User animation([&] { answer = sendMessage(bar, MsgMenuBarHideButton, 40010, 1); });
        ui_test::serve(animation);
        EXPECT_EQ(answer, 1);
    });
}

TEST_F(MenuBarTest, ATapOnAPictureButtonSendsItsCommandToTheParent) {
    withBar([](Window*, Window*) {
        // The button is found by the colour of its picture, so the test does not depend on the
        // width of the Game caption before it.
        const std::int32_t x = barColumnOf(test::captureScreen(), ui_test::PictureColours[0]);
        ASSERT_GE(x, 0);
        test::tap(x, BarMiddle);
        ui_test::pump();
        EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{40006});
    });
}

TEST_F(MenuBarTest, ALongPressShowsTheTooltipInsteadOfPressing) {
    withBar([](Window*, Window*) {
        const std::int32_t x = barColumnOf(test::captureScreen(), ui_test::PictureColours[0]);
        Bitmap during;
        ui_test::User user([&] {
            plat::test::stylusDown(x, BarMiddle);
            // The stylus must rest longer than the time that turns a press into a long press. A
            // shorter wait would make this an ordinary tap, which sends command 40006.
            sleepMs(600);
            ui_test::letItRun();
            // Taken while the stylus is still down, since lifting it removes the tooltip.
            during = test::captureScreen();
            plat::test::stylusUp(x, BarMiddle);
            ui_test::letItRun();
        });
        ui_test::serve(user);
        ui_test::pump();
        EXPECT_TRUE(ui_test::commandsReceived().empty());
        const Colour face = fromRgb565(toRgb565(ui::colours::TooltipFace));
        std::int32_t note = 0;
        // Counts pixels of the tooltip's face in the 94 rows above the bar. The test asks for more
        // than 100 of them, so neither the exact place nor the size of the tooltip matters.
        for (std::int32_t y = 200; y < BarTop; ++y) {
            for (std::int32_t xx = 0; xx < 240; ++xx) note += ui_test::screenPixel(during, xx, y) == face;
        }
        EXPECT_GT(note, 100);
        ui_test::saveShot(during, "tooltip");
        // It went with the lift of the stylus.
        const Bitmap after = test::captureScreen();
        // A point just above the pressed button, where the game window's own colour must be back.
        EXPECT_EQ(ui_test::screenPixel(after, x, BarTop - 8), rgb(0, 0, 132));
    });
}

// The user's side of a menu test: opens the Game menu, then does `steps` with the menu's geometry at hand.
void withGameMenu(Window* bar, const std::function<void(const MenuGeometry&)>& steps) {
    // The geometry is taken here, before the user starts. A test that adds items or checks marks
    // must do so before it calls withGameMenu, or its taps will miss.
    auto* gameMenu = reinterpret_cast<Menu*>(sendMessage(bar, MsgMenuBarGetSubMenu, 0, 40001));
    ASSERT_NE(gameMenu, nullptr);
    const MenuGeometry g = geometryOf(gameMenu);
    // The steps run on the user's side while this thread serves the menu. They may capture locals
    // by reference because serve does not return before the user has finished.
    ui_test::User user([&] {
        ui_test::tapAt(gameButtonMiddle(), BarMiddle);
        steps(g);
    });
    ui_test::serve(user);
    // Handles what is still waiting after the user's last step, so that the commands are complete
    // when the caller checks them.
    ui_test::pump();
}

TEST_F(MenuBarTest, AnItemOfTheGameMenuSendsItsCommandToTheParent) {
    withBar([](Window*, Window* bar) {
        Bitmap open;
        withGameMenu(bar, [&](const MenuGeometry& g) {
            open = test::captureScreen();
            // Item 2 is About with command 40011: item 0 is New Game and item 1 a separator.
            const Point about = middle(g.gameItems[2]);
            ui_test::tapAt(about.x, about.y);
        });
        EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{40011});
        // Column 3, twenty rows above the bar, lies inside the open menu but left of its texts, so
        // it is white while the menu stands and the window's colour afterwards.
        EXPECT_EQ(ui_test::screenPixel(open, 3, BarTop - 20), rgb(255, 255, 255));  // the menu stood above the bar
        EXPECT_EQ(ui_test::screenPixel(test::captureScreen(), 3, BarTop - 20), rgb(0, 0, 132));  // and is gone
    });
}

TEST_F(MenuBarTest, TheLanguageSubMenuOpensBesideAndItsItemIsChosen) {
    withBar([](Window*, Window* bar) {
        auto* gameMenu = reinterpret_cast<Menu*>(sendMessage(bar, MsgMenuBarGetSubMenu, 0, 40001));
        // The mark and the new item have to be in place before withGameMenu lays the menus out:
        // languageItems[1] exists only because of this append.
        checkMenuItem(gameMenu, 3000, true);
        appendMenuItem(subMenu(gameMenu, 4), 3001, u"Deutsch");
        Bitmap open;
        MenuGeometry seen;
        withGameMenu(bar, [&](const MenuGeometry& g) {
            const Point language = middle(g.gameItems[4]);
            ui_test::tapAt(language.x, language.y);
            // Taken between the two taps, since the second one chooses an item and closes both
            // menus.
            open = test::captureScreen();
            ui_test::saveShot(open, "game-menu");
            seen = g;
            const Point deutsch = middle(g.languageItems[1]);
            ui_test::tapAt(deutsch.x, deutsch.y);
        });
        EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{3001});
        // The sub-menu lies right of the Game menu, white inside its frame.
        const Rect inner = seen.languages;
        EXPECT_EQ(ui_test::screenPixel(open, inner.right - 3, inner.top + 3), rgb(255, 255, 255));
        EXPECT_GT(inner.left, seen.game.left + 40);
    });
}

TEST_F(MenuBarTest, ATapOutsideClosesTheMenuAndIsNotPassedOn) {
    withBar([](Window*, Window* bar) {
        // The point (200, 100) is over the game window and clear of the menu. The window must
        // receive nothing at all, not merely no command.
        withGameMenu(bar, [](const MenuGeometry&) { ui_test::tapAt(200, 100); });
        EXPECT_TRUE(ui_test::recorded().empty());
        test::tap(200, 100);  // the next tap reaches the game window again
        ui_test::pump();
        // Two messages, one for the touch and one for the lift.
        EXPECT_EQ(ui_test::recorded().size(), 2u);
    });
}

TEST_F(MenuBarTest, ADragFromTheButtonChoosesWhereTheStylusIsLifted) {
    withBar([](Window*, Window* bar) {
        auto* gameMenu = reinterpret_cast<Menu*>(sendMessage(bar, MsgMenuBarGetSubMenu, 0, 40001));
        const MenuGeometry g = geometryOf(gameMenu);
        const Point newGame = middle(g.gameItems[0]);
        // Does not use withGameMenu, because that opens the menu with a complete tap. Here the
        // stylus stays down from the button to the item, and the pauses let the menu open and
        // follow the move before the lift.
        ui_test::User user([&] {
            plat::test::stylusDown(gameButtonMiddle(), BarMiddle);
            ui_test::letItRun();
            plat::test::stylusMove(newGame.x, newGame.y);
            ui_test::letItRun();
            plat::test::stylusUp(newGame.x, newGame.y);
            ui_test::letItRun();
        });
        ui_test::serve(user);
        ui_test::pump();
        EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{40004});
    });
}

TEST_F(MenuBarTest, KeysWalkTheMenuPastSeparators) {
    withBar([](Window*, Window* bar) {
        withGameMenu(bar, [](const MenuGeometry&) {
            ui_test::press("Down");  // New Game
            ui_test::press("Down");  // About, past the separator
            ui_test::press("Return");
        });
        EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{40011});
    });
    // A second device, so the command from the first half cannot count here. Escape must close the
    // menu without sending one.
    withBar([](Window*, Window* bar) {
        withGameMenu(bar, [](const MenuGeometry&) { ui_test::press("Escape"); });
        EXPECT_TRUE(ui_test::commandsReceived().empty());
    });
}

// The Language sub-menu filled with `packs` items after "English", and where it opens beside the Game menu.
struct TallLanguages {
    Rect window;
    ui::MenuPlacement placed;
    // The part of the window where items show, between the two arrow strips, in screen
    // coordinates.
    Rect view() const { return placed.view().offset(window.left, window.top); }
    // Where item i shows while the list starts at item `first` (screen coordinates).
    Rect item(std::size_t i, std::size_t first) const {
        // Moves every item up by the height of those scrolled off the top. With rows of 20 pixels
        // and first = 3, item 5 shows 60 pixels higher than in the unscrolled list, where item 2
        // stood.
        return placed.items[i].offset(window.left, window.top - (placed.items[first].top - placed.items[0].top));
    }
    // The middle of the upper arrow strip, one pixel further in to allow for the frame; downArrow
    // mirrors it at the foot.
    Point upArrow() const { return {(window.left + window.right) / 2, window.top + placed.arrows / 2 + 1}; }
    Point downArrow() const { return {(window.left + window.right) / 2, window.bottom - placed.arrows / 2 - 1}; }
};

TallLanguages fillLanguages(Menu* gameMenu, std::int32_t packs) {
    Menu* languages = subMenu(gameMenu, 4);
    // Item k carries command 3000 + k and "English" is item 0 with 3000, so 19 packs make twenty
    // items. The names run from "Language B" to "Language T".
    for (std::int32_t k = 1; k <= packs; ++k) {
        appendMenuItem(languages, std::uint32_t(3000 + k), u"Language " + std::u16string(1, char16_t(u'A' + k)));
    }
    const MenuGeometry g = geometryOf(gameMenu);
    TallLanguages tall;
    // The height on offer is what lies between the navigation bar and the menu bar. A list that
    // needs more gets arrows and a shorter window.
    tall.placed = ui::placeMenu(*languages, BarTop - ui::WorkArea.top);
    std::int32_t top = g.gameItems[4].top - 1;
    // Follows the rule of geometryOf but never goes above the work area. Without the max, a window
    // as tall as the whole space could start under the navigation bar.
    if (top + tall.placed.size.y > BarTop) top = std::max(BarTop - tall.placed.size.y, ui::WorkArea.top);
    tall.window = {g.languages.left, top, g.languages.left + tall.placed.size.x, top + tall.placed.size.y};
    return tall;
}

// Compares whole rows of two screens, from top up to but not including bottom.
bool sameRows(const Bitmap& a, const Bitmap& b, std::int32_t top, std::int32_t bottom) {
    for (std::int32_t y = top; y < bottom; ++y) {
        for (std::int32_t x = 0; x < 240; ++x) {
            if (ui_test::screenPixel(a, x, y) != ui_test::screenPixel(b, x, y)) return false;
        }
    }
    return true;
}

// Twenty languages do not fit between the navigation bar and the menu bar: the sub-menu stays between them and
// its arrows bring every item, the first one last of all, under the stylus.
TEST_F(MenuBarTest, ATallSubMenuScrollsSoThatTheStylusReachesEveryItem) {
    // The last item, the first one and two from the middle, each on its own device so that the
    // list starts unscrolled.
    for (std::size_t wanted : {std::size_t(19), std::size_t(0), std::size_t(10), std::size_t(14)}) {
        withBar([&](Window*, Window* bar) {
            auto* gameMenu = reinterpret_cast<Menu*>(sendMessage(bar, MsgMenuBarGetSubMenu, 0, 40001));
            const TallLanguages tall = fillLanguages(gameMenu, 19);
            // Makes sure the list really is too tall. If it fitted, the loops below would tap no
            // arrow and prove nothing.
            ASSERT_GT(tall.placed.arrows, 0);
            EXPECT_EQ(tall.window.top, ui::WorkArea.top);
            EXPECT_LE(tall.window.bottom, BarTop);
            const Bitmap before = test::captureScreen();
            Bitmap open;
            withGameMenu(bar, [&](const MenuGeometry& g) {
                const Point language = middle(g.gameItems[4]);
                ui_test::tapAt(language.x, language.y);
                open = test::captureScreen();
                // Keeps count of the item at the top of the list. Each tap on an arrow is matched
                // by one scrollMenu call, and if the two fell out of step the final tap would hit
                // another item.
                std::size_t first = 0;
                // Down to the end first when English is wanted: it must be reachable back up.
                if (wanted == 0) {
                    // scrollMenu returns the position it was given once the end is reached, and
                    // that ends the loop.
                    for (std::size_t next = ui::scrollMenu(tall.placed, first, +1); next != first;
                         next = ui::scrollMenu(tall.placed, first, +1)) {
                        ui_test::tapAt(tall.downArrow().x, tall.downArrow().y);
                        first = next;
                    }
                    EXPECT_GT(first, 0u);
                    EXPECT_TRUE(tall.view().contains(middle(tall.item(19, first))));
                }
                // Runs only for English, after the walk to the end; the other items start from
                // first = 0 and are never above the view. The cap of 20 taps turns a list that
                // does not scroll into a failed test instead of an endless one.
                for (std::int32_t taps = 0; taps < 20 && tall.item(wanted, first).top < tall.view().top; ++taps) {
                    ui_test::tapAt(tall.upArrow().x, tall.upArrow().y);
                    first = ui::scrollMenu(tall.placed, first, -1);
                }
                // Scrolls until the whole item is in view. An item cut off at the foot could have
                // its middle under the arrow.
                for (std::int32_t taps = 0; taps < 20 && tall.item(wanted, first).bottom > tall.view().bottom; ++taps) {
                    ui_test::tapAt(tall.downArrow().x, tall.downArrow().y);
                    first = ui::scrollMenu(tall.placed, first, +1);
                }
                const Point item = middle(tall.item(wanted, first));
                ui_test::tapAt(item.x, item.y);
            });
            // Item and command go together, so tapping item 14 must give 3014 and nothing else.
            EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{std::uint32_t(3000 + wanted)})
                << "item " << wanted;
            // The navigation bar stayed clear, and the sub-menu stood beside the Game menu.
            EXPECT_TRUE(sameRows(before, open, 0, ui::WorkArea.top));
            EXPECT_EQ(ui_test::screenPixel(open, tall.window.right - 3, tall.view().top + 3), rgb(255, 255, 255));
            if (wanted == 0) ui_test::saveShot(open, "tall-language-menu");
        });
    }
}

// A sub-menu too wide for the right of the Game menu opens over it, under the stylus that tapped "Language": the
// lift of that tap chooses nothing, and a tap on the sub-menu then chooses as usual.
TEST_F(MenuBarTest, TheLiftOfTheTapThatOpenedASubMenuOverItChoosesNothing) {
    withBar([](Window*, Window* bar) {
        auto* gameMenu = reinterpret_cast<Menu*>(sendMessage(bar, MsgMenuBarGetSubMenu, 0, 40001));
        Menu* languages = subMenu(gameMenu, 4);
        appendMenuItem(languages, 3001, u"A language with a long name (a region with a long name)");
        appendMenuItem(languages, 3002, u"Deutsch");
        // Measured after both items are added, since the long name decides the width and the
        // number of items the height.
        const ui::MenuPlacement placed = ui::placeMenu(*languages, BarTop - ui::WorkArea.top);
        Bitmap opened;
        std::vector<std::uint32_t> afterOpening;
        withGameMenu(bar, [&](const MenuGeometry& g) {
            // Shows that the case is the one meant: placed beside the Game menu, the sub-menu
            // would pass the screen's right edge at 240.
            ASSERT_GT(g.game.right - 2 + placed.size.x, 240);  // no room on the right
            const Point language = middle(g.gameItems[4]);
            ui_test::tapAt(language.x, language.y);
            opened = test::captureScreen();
            // Recorded between the two taps. Checked only at the end, a wrong choice made by the
            // first lift could not be told from one made by the second tap.
            afterOpening = ui_test::commandsReceived();
            const std::int32_t top = BarTop - placed.size.y;
            // The sub-menu now starts at x = 0 with its foot on the bar, so its items move by (0,
            // top). Item 2 is Deutsch, after English and the long name.
            const Point deutsch = middle(placed.items[2].offset(0, top));
            ui_test::tapAt(deutsch.x, deutsch.y);
        });
        EXPECT_TRUE(afterOpening.empty());
        EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{3002});
        EXPECT_EQ(ui_test::screenPixel(opened, placed.size.x - 3, BarTop - 3), rgb(255, 255, 255));
    });
}

TEST_F(MenuBarTest, KeysWalkATallSubMenuToItsLastItem) {
    withBar([](Window*, Window* bar) {
        auto* gameMenu = reinterpret_cast<Menu*>(sendMessage(bar, MsgMenuBarGetSubMenu, 0, 40001));
        fillLanguages(gameMenu, 19);
        withGameMenu(bar, [](const MenuGeometry&) {
            // The three Downs reach New Game, About and Language, as separators are skipped. Right
            // opens the sub-menu with English selected, and 19 more Downs reach item 19, command
            // 3019, which lies below the visible part at first.
            for (const char* key : {"Down", "Down", "Down", "Right"}) ui_test::press(key);  // Language, English
            for (std::int32_t i = 0; i < 19; ++i) ui_test::press("Down");
            ui_test::press("Return");
        });
        EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{3019});
    });
}

// A tap on the navigation bar, even on its Done button, only closes an open menu.
TEST_F(MenuBarTest, ATapOnTheNavigationBarClosesTheMenuAndDoesNothingElse) {
    // The first point is on the plain navigation bar, the second on its Done button.
    for (const Point tap : {Point{100, 10}, Point{220, 10}}) {
        withBar([&](Window* game, Window* bar) {
            // Gives the Done button a window to answer to. Without a target, the silence after the
            // first tap would not show that the open menu had swallowed it.
            setNavBarDoneTarget(game);
            Bitmap open;
            withGameMenu(bar, [&](const MenuGeometry&) {
                open = test::captureScreen();
                ui_test::tapAt(tap.x, tap.y);
            });
            EXPECT_EQ(ui_test::screenPixel(open, 3, BarTop - 20), rgb(255, 255, 255));
            EXPECT_EQ(ui_test::screenPixel(test::captureScreen(), 3, BarTop - 20), rgb(0, 0, 132));
            EXPECT_TRUE(ui_test::recorded().empty());
            // With the menu gone the bar is the bar again: its Done button answers.
            test::tap(220, 10);
            ui_test::pump();
            // Done sends command 1 to its target. Just one is recorded, which confirms that the
            // tap made while the menu was open was not delivered late.
            EXPECT_EQ(ui_test::commandsReceived(), std::vector<std::uint32_t>{1});
            // Takes the target back while the game window still exists.
            setNavBarDoneTarget(nullptr);
        });
    }
}

TEST_F(MenuBarTest, TheMenuKeyOpensTheGameMenuOfTheWindowWithTheKeyboard) {
    // Keys pressed one after another, and the complete list of commands the window must have
    // received afterwards.
    struct Case {
        std::vector<std::string> keys;
        std::vector<std::uint32_t> commands;
    };
    const Case cases[] = {
        {{"F10", "Down", "Return"}, {40004}},
        {{"Alt", "Down", "Down", "Return"}, {40011}},
        {{"F10", "Escape", "Return"}, {}},      // closed again; Return goes to the window
        {{"alt+Down", "Down", "Return"}, {}},   // Alt with another key is a modifier
    };
    // Each case gets its own bar and device, so a menu left open by one cannot take the keys of
    // the next.
    for (const Case& c : cases) {
        withBar([&](Window*, Window*) {
            ui_test::User user([&] {
                for (const std::string& key : c.keys) ui_test::press(key);
            });
            ui_test::serve(user);
            ui_test::pump();
            EXPECT_EQ(ui_test::commandsReceived(), c.commands) << c.keys[0] << " then " << c.keys.size() - 1;
        });
    }
}

TEST_F(MenuBarTest, DestroyingTheBarRemovesIt) {
    withBar([](Window*, Window* bar) {
        destroyWindow(bar);
        ui_test::pump();
        EXPECT_FALSE(isWindow(bar));
        EXPECT_FALSE(barShows(test::captureScreen(), ui_test::PictureColours[0]));
    });
}

TEST(MenuBar, AnEmptyBarHasNoButtons) {
    test::TestDevice device;
    device.run(test::asMain([] {
        Window* game = ui_test::makeGameWindow();
        MenuBarRequest request;
        request.parent = game;
        // With this flag the bar needs neither a definition nor a module, so both are left out of
        // the request.
        request.flags = MenuBarEmpty;
        ASSERT_TRUE(createMenuBar(request));
        ui_test::pump();
        EXPECT_EQ(sendMessage(request.menuBar, MsgMenuBarGetSubMenu, 0, 40001), 0);
        EXPECT_EQ(sendMessage(request.menuBar, MsgMenuBarHideButton, 40010, 0), 0);
        // x = 20 is where the Game button would be on a full bar.
        test::tap(20, BarMiddle);
        ui_test::pump();
        EXPECT_TRUE(ui_test::commandsReceived().empty());
        // The bar still paints itself without buttons: its middle must not be black.
        EXPECT_NE(ui_test::screenPixel(test::captureScreen(), 120, BarMiddle), rgb(0, 0, 0));
    }));
}

using ui_test::words;

// One definition that createMenuBar must refuse. The name becomes part of the test's name, where
// GoogleTest allows letters, digits and underscores but no spaces.
struct BadBar {
    const char* name;
    std::vector<std::uint8_t> definition;
};

class MenuBarRejects : public testing::TestWithParam<BadBar> {};

TEST_P(MenuBarRejects, ABadDefinition) {
    auto module = ui_test::moduleWithDefinition(GetParam().definition);
    // The module itself must load, so that the refusal below comes from reading the definition and
    // not from a missing module.
    ASSERT_NE(module, nullptr);
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        MenuBarRequest request;
        request.parent = game;
        request.menuBarId = ui_test::MenuBarId;
        request.module = module.get();
        // Starts with a live window in the result field. The check for nullptr then proves that a
        // failed call clears the field and does not just leave it alone.
        request.menuBar = game;
        EXPECT_FALSE(createMenuBar(request));
        EXPECT_EQ(request.menuBar, nullptr);
    }));
}

// Truncated announces two buttons but has only two of the seven words of the second.
// SubMenuPastTheMenu and MenuMissing are complete in length: the first asks for sub-menu 3, which
// menu 107 does not have, and the second names a menu, 999, that is not in the module.
INSTANTIATE_TEST_SUITE_P(
    Definitions, MenuBarRejects,
    testing::Values(BadBar{"Empty", {}}, BadBar{"Truncated", words({107, 2, -2, 40001, 4, 0x18, 40003, 0, 0, 0, 40006})},
                    BadBar{"SubMenuPastTheMenu", words({107, 1, -2, 40001, 4, 0x18, 40003, 0, 3})},
                    BadBar{"MenuMissing", words({999, 1, -2, 40001, 4, 0x18, 40003, 0, 0})}),
    [](const testing::TestParamInfo<BadBar>& p) { return std::string(p.param.name); });

TEST(MenuBar, NeedsALiveParent) {
    auto module = ui_test::uiModule();
    test::TestDevice device;
    device.run(test::asMain([&] {
        MenuBarRequest request;
        request.menuBarId = ui_test::MenuBarId;
        request.module = module.get();
        // The definition and module are good here, so the missing parent is what makes this call
        // fail. The next call has a live parent and fails on the definition id instead.
        EXPECT_FALSE(createMenuBar(request));
        request.parent = ui_test::makeGameWindow();
        request.menuBarId = 4242;  // no such definition
        EXPECT_FALSE(createMenuBar(request));
    }));
}

}  // namespace
