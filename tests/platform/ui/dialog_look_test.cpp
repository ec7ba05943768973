// A dialog that chooses its own colours, fills the work area, shows pictures and closes with the navigation bar's
// Done button, as the game's rules dialogs do.
#include <gtest/gtest.h>

#include "platform/core/test_device.h"
#include "platform/gfx.h"
#include "platform/ui.h"
#include "tests/platform/ui/ui_device.h"
#include "tests/platform/ui/ui_resources.h"

using namespace plat;

namespace {

// Runs one modal dialog on the test device and checks both what it looked like and what it left
// behind. The dialog procedure makes its font, picture and menu bar on opening and notes them in a
// RulesRun, while a player thread measures, takes the screen and taps Done. dialogBox returns only
// after that tap, and the findings are checked once the device run is over.
constexpr Colour Yellow = rgb(255, 255, 0);
constexpr Colour Blue = rgb(0, 0, 255);

// Filled by the procedure and read by the test. The font and the bitmap belong to the test, which
// deletes them after the dialog has closed; the bar is left to go with the dialog.
struct RulesRun {
    Window* dialog = nullptr;
    Window* bar = nullptr;
    Font* heading = nullptr;
    Bitmap* selection = nullptr;
    std::uint32_t colourQuestions = 0;
};

LResult rulesProc(Window* dialog, std::uint32_t message, WParam wParam, LParam lParam) {
    auto* run = reinterpret_cast<RulesRun*>(getWindowData(dialog));
    switch (message) {
        case MsgInitDialog: {
            // The window data is not set yet at this point, so the pointer comes from lParam and
            // is stored for later messages.
            run = reinterpret_cast<RulesRun*>(lParam);
            setWindowData(dialog, lParam);
            run->dialog = dialog;
            run->heading = createFont({14, 700, u"Tahoma"});
            sendDialogItemMessage(dialog, 1000, MsgSetFont, WParam(run->heading), 0);
            prepareDialog(dialog, PrepareDoneButton | PrepareFullScreen);
            MenuBarRequest request;
            request.parent = dialog;
            request.flags = MenuBarEmpty;
            createMenuBar(request);
            // createMenuBar hands the new bar back through the request.
            run->bar = request.menuBar;
            Dc* memory = createMemoryDc(nullptr);
            run->selection = createCompatibleBitmap(memory, 30, 20);
            Bitmap* old = selectBitmap(memory, run->selection);
            fillRect(memory, {0, 0, 30, 20}, Blue);
            // The old bitmap goes back before the context is deleted, so the picture is no longer
            // selected anywhere when the dialog item gets it.
            selectBitmap(memory, old);
            deleteDc(memory);
            sendDialogItemMessage(dialog, 1002, MsgStaticSetImage, 0, LParam(run->selection));
            return 1;
        }
        case MsgCommand:
            // The low 16 bits carry the command id, and Done arrives as 1.
            if ((wParam & 0xFFFF) == 1) endDialog(dialog, 0);
            return 0;
        case MsgCtlColorDlg:
        case MsgCtlColorStatic: {
            auto* dc = reinterpret_cast<Dc*>(wParam);
            setTextColour(dc, Yellow);
            // Text is drawn on the same black as the brush returned below, so no boxes show behind
            // the letters.
            setBkColour(dc, 0);
            ++run->colourQuestions;
            return blackBrush();
        }
        default: return 0;
    }
}

// Right and bottom are exclusive, so a 30 by 20 rectangle checks 600 pixels and an empty one gives
// 0.
std::int32_t countColour(const Bitmap& screen, const Rect& r, Colour c) {
    std::int32_t n = 0;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) n += ui_test::screenPixel(screen, x, y) == c;
    }
    return n;
}

TEST(DialogLook, ColoursFullScreenPicturesAndTheDoneButton) {
    auto module = ui_test::uiModule();
    RulesRun run;
    // Starts at a value other than the expected 0, so a dialog that never ran cannot pass.
    std::intptr_t result = -1;
    Rect frame, heading, bomb, selection;
    Bitmap screen;
    bool barAfter = true;
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        ui_test::User player([&] {
            ui_test::letItRun();
            frame = windowRect(run.dialog);
            heading = windowRect(dialogItem(run.dialog, 1000));
            bomb = windowRect(dialogItem(run.dialog, 1003));
            selection = windowRect(dialogItem(run.dialog, 1002));
            screen = test::captureScreen();
            ui_test::saveShot(screen, "rules-dialog");
            // Must come last: the tap ends the dialog, and its windows could not be measured after
            // that.
            ui_test::tapAt(220, 13);  // the navigation bar's Done button
        });
        result = dialogBox(module.get(), ui_test::RulesDialogId, game, rulesProc, LParam(&run));
        // Waits for the player before the objects it may still be showing are deleted.
        player.join();
        barAfter = isWindow(run.bar);
        deleteFont(run.heading);
        deleteBitmap(run.selection);
    }));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(frame, (Rect{0, 26, 240, 294}));
    EXPECT_GT(run.colourQuestions, 0u);
    // The background the procedure chose, and its text colour.
    EXPECT_EQ(ui_test::screenPixel(screen, 120, 285), rgb(0, 0, 0));
    // The exact count depends on how the font is drawn, so only a lower bound is checked.
    EXPECT_GT(countColour(screen, heading, Yellow), 30);
    // Pictures take their bitmap's size: the one named "#180" in the template, and the one the procedure set.
    EXPECT_EQ(bomb.width(), 24);
    EXPECT_EQ(bomb.height(), 24);
    EXPECT_EQ(countColour(screen, bomb, Yellow), 24 * 24);
    EXPECT_EQ(selection.width(), 30);
    EXPECT_EQ(countColour(screen, selection, Blue), 30 * 20);
    // The empty menu bar of the dialog covers the bottom rows, and goes with the dialog.
    EXPECT_NE(ui_test::screenPixel(screen, 120, 310), rgb(0, 0, 0));
    EXPECT_FALSE(barAfter);
}

}  // namespace
