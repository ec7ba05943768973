// The soft input panel: shown over the name dialog, its keys type into the focused field, Shift gives one
// capital, Backspace deletes and its Return key presses the default button; it goes with the dialog.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/test_device.h"
#include "platform/ui.h"
#include "platform/ui/input_panel_layout.h"
#include "platform/ui/ui_common.h"
#include "tests/platform/ui/ui_device.h"
#include "tests/platform/ui/ui_resources.h"

using namespace plat;

namespace {

// What the dialog and the user's thread leave behind for the checks made once the device has
// stopped.
struct Entry {
    std::u16string text;
    bool panelDuring = false;
};

// The game's name dialog procedure in short: the panel comes up with the dialog and goes down with it.
LResult panelNameProc(Window* dialog, std::uint32_t message, WParam wParam, LParam lParam) {
    // The window data holds the Entry only from MsgInitDialog on, where lParam carries it. Code
    // for messages that may come earlier must not use this pointer.
    auto* entry = reinterpret_cast<Entry*>(getWindowData(dialog));
    switch (message) {
        case MsgInitDialog:
            setWindowData(dialog, lParam);
            showInputPanel(true);
            setFocus(dialogItem(dialog, ui_test::NameFieldId));
            return 1;
        case MsgCommand:
            // Command 1 reads the field before endDialog, while the dialog's items still exist.
            // Command 2 closes without reading, so the entry's text stays as it was, and higher
            // command ids do nothing.
            if ((wParam & 0xFFFF) == 1) getDialogItemText(dialog, ui_test::NameFieldId, entry->text, 260);
            if ((wParam & 0xFFFF) <= 2) endDialog(dialog, LParam(wParam & 0xFFFF));
            return 1;
        case MsgDestroy: showInputPanel(false); return 0;
        default: return 0;
    }
}

// Finds a key by kind, and a character key also by its unshifted character: "!" is looked up as
// '1'. The result refers into the table of panelKeys(), and a key that is not there ends the test
// with an exception.
const PanelKey& keyOf(PanelKey::Kind kind, char16_t c = 0) {
    for (const PanelKey& k : panelKeys()) {
        if (k.kind == kind && (kind != PanelKey::Kind::Char || k.normal == c)) return k;
    }
    throw std::logic_error("no such key");
}

// Key boxes count from the panel's own top left corner. The panel's lower edge rests on the menu
// bar, so its top is InputPanelHeight above MenuBarArea.top.
Point onScreen(const PanelKey& key) {
    return {(key.box.left + key.box.right) / 2, ui::MenuBarArea.top - InputPanelHeight + (key.box.top + key.box.bottom) / 2};
}

void tapKey(PanelKey::Kind kind, char16_t c = 0) {
    const Point p = onScreen(keyOf(kind, c));
    ui_test::tapAt(p.x, p.y);
}

TEST(InputPanelLayout, KeysFillTheirRowsWithoutOverlapping) {
    // A row of keys must start at each multiple of 16. The widths in a row may leave up to 10
    // pixels free but not exceed the panel, and a step at which no key starts counts 0 and fails.
    for (std::int32_t y = 0; y < InputPanelHeight; y += 16) {
        std::int32_t covered = 0;
        for (const PanelKey& k : panelKeys()) {
            if (k.box.top == y) covered += k.box.width();
            EXPECT_EQ(intersectRect(k.box, {0, 0, InputPanelWidth, InputPanelHeight}), k.box);
        }
        EXPECT_LE(covered, InputPanelWidth);
        EXPECT_GE(covered, InputPanelWidth - 10) << "row at " << y;
    }
    // Compares addresses, so the hit test must return the entry of the table itself. The left and
    // top edges belong to a key, while y = InputPanelHeight is already outside.
    for (const PanelKey& k : panelKeys()) EXPECT_EQ(panelKeyAt({k.box.left, k.box.top}), &k);
    EXPECT_EQ(panelKeyAt({-1, 0}), nullptr);
    EXPECT_EQ(panelKeyAt({0, InputPanelHeight}), nullptr);
}

TEST(InputPanel, TypesIntoTheNameFieldAndGoesWithTheDialog) {
    auto module = ui_test::uiModule();
    Entry entry;
    std::intptr_t result = 0;
    bool visibleAfter = true;
    Bitmap screen;
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        // dialogBox below does not return until the dialog ends, so the taps have to come from a
        // user running beside it, started first.
        ui_test::User user([&] {
            ui_test::letItRun();
            entry.panelDuring = inputPanelVisible();
            tapKey(PanelKey::Kind::Shift);
            tapKey(PanelKey::Kind::Char, u'h');
            tapKey(PanelKey::Kind::Char, u'i');  // Shift held for one key only
            tapKey(PanelKey::Kind::Space);
            tapKey(PanelKey::Kind::Shift);
            // With Shift the key '1' gives "!". The text goes "Hi !", "Hi !2", back to "Hi !",
            // then Left puts the caret before "!" and x makes it "Hi x!".
            tapKey(PanelKey::Kind::Char, u'1');
            tapKey(PanelKey::Kind::Char, u'2');
            tapKey(PanelKey::Kind::Back);
            tapKey(PanelKey::Kind::Left);
            tapKey(PanelKey::Kind::Char, u'x');
            // Taken before Return, which ends the dialog and takes the panel with it.
            screen = test::captureScreen();
            ui_test::saveShot(screen, "input-panel");
            tapKey(PanelKey::Kind::Return);
        });
        result = dialogBox(module.get(), ui_test::NameDialogId, game, panelNameProc, LParam(&entry));
        user.join();
        visibleAfter = inputPanelVisible();
    }));
    EXPECT_TRUE(entry.panelDuring);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(entry.text, u"Hi x!");
    EXPECT_FALSE(visibleAfter);
    // The panel lies over the rows just above the menu bar: a key face in the middle of its letters.
    const Point q = onScreen(keyOf(PanelKey::Kind::Char, u'q'));
    // Six left and five up from the key's centre misses the letter and hits the plain face. The
    // expected colour goes through 565 and back because the screen keeps 16-bit colours.
    EXPECT_EQ(ui_test::screenPixel(screen, q.x - 6, q.y - 5), fromRgb565(toRgb565(ui::colours::KeyFace)));
}

TEST(InputPanel, ShowsAndHidesOverTheForegroundWindow) {
    test::TestDevice device;
    device.run(test::asMain([] {
        Window* game = ui_test::makeGameWindow();
        showInputPanel(true);
        ui_test::pump();
        EXPECT_TRUE(inputPanelVisible());
        EXPECT_EQ(foregroundWindow(), game);  // it takes neither the foreground nor the keys
        const Point q = onScreen(keyOf(PanelKey::Kind::Char, u'q'));
        EXPECT_EQ(ui_test::screenPixel(test::captureScreen(), q.x - 6, q.y - 5),
                  fromRgb565(toRgb565(ui::colours::KeyFace)));
        showInputPanel(false);
        ui_test::pump();
        EXPECT_FALSE(inputPanelVisible());
        // The same pixel shows the game window's own colour again, so the panel's area was
        // repainted after hiding.
        EXPECT_EQ(ui_test::screenPixel(test::captureScreen(), q.x - 6, q.y - 5), rgb(0, 0, 132));
    }));
}

}  // namespace
