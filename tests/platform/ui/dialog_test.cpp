// Modal dialogs from templates: typing, the ways to close them, their loop serving other windows, blocked stylus
// input to the owner, focus, item texts, the module a template comes from, and the layout on the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/test_device.h"
#include "platform/system.h"
#include "platform/ui.h"
#include "tests/platform/ui/ui_device.h"
#include "tests/platform/ui/ui_resources.h"

using namespace plat;

namespace {

// What one run of the name dialog saw, as the game's name dialog keeps it.
struct NameRun {
    // Set in MsgInitDialog, so the player may use it only once the dialog is up.
    Window* dialog = nullptr;
    // Goes in as the field's first text and comes back changed only when the dialog is confirmed.
    std::u16string text;
    bool confirmed = false;
    std::vector<std::uint32_t> commands;
    // False leaves the choice of the focused control to the dialog itself.
    bool setsFocus = true;
    LResult initAnswer = 1;
};

LResult nameProc(Window* dialog, std::uint32_t message, WParam wParam, LParam lParam) {
    auto* run = reinterpret_cast<NameRun*>(getWindowData(dialog));
    switch (message) {
        case MsgInitDialog:
            // The first message brings the pointer in lParam; later ones find it in the window
            // data stored on the next line.
            run = reinterpret_cast<NameRun*>(lParam);
            setWindowData(dialog, lParam);
            run->dialog = dialog;
            setDialogItemText(dialog, ui_test::NameFieldId, run->text);
            if (run->setsFocus) setFocus(dialogItem(dialog, ui_test::NameFieldId));
            return run->initAnswer;
        case MsgCommand: {
            const auto command = std::uint32_t(wParam & 0xFFFF);
            // Noted before it is acted on, so the command that closes the dialog is in the list
            // too.
            run->commands.push_back(command);
            if (command == 1) {
                // The limit counts the terminator, so up to 259 characters come back.
                getDialogItemText(dialog, ui_test::NameFieldId, run->text, 260);
                run->confirmed = true;
                endDialog(dialog, 1);
            } else if (command == 2) {
                // The text is not read here, which is what keeps the old name after a cancel.
                endDialog(dialog, 2);
            }
            return 1;
        }
        default: return 0;
    }
}

Point centreOf(const Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// windowRect gives screen coordinates, as tapAt needs, so the tap lands on the item wherever the
// dialog was placed. The dialog must still be open.
void tapItem(Window* dialog, std::int32_t id) {
    const Point p = centreOf(windowRect(dialogItem(dialog, id)));
    ui_test::tapAt(p.x, p.y);
}

// Each test gets a new fixture, so run_ starts with its defaults. A test sets its fields before
// runDialog and reads the results after it. The module is a member too, so it outlives the dialog
// made from it.
class NameDialog : public testing::Test {
protected:
    // Runs the name dialog over a stand-in game window while `user` plays; returns the dialog's result.
    std::intptr_t runDialog(const std::function<void()>& user) {
        // A value that no test expects, so a dialog that never returned a result is noticed.
        std::intptr_t result = -7;
        test::TestDevice device;
        device.run(test::asMain([&] {
            Window* game = ui_test::makeGameWindow();
            ui_test::User player([&] {
                // Lets the dialog open first, so that run_.dialog is set when the user's part
                // begins.
                ui_test::letItRun();
                user();
            });
            // Returns only when the dialog has ended, so every user part must close it or the test
            // hangs.
            result = dialogBox(module_.get(), ui_test::NameDialogId, game, nameProc, LParam(&run_));
            player.join();
        }));
        return result;
    }

    ui_test::ModulePtr module_ = ui_test::uiModule();
    NameRun run_;
};

// The name is typed without tapping the field first, so this also relies on the focus set by the
// procedure.
TEST_F(NameDialog, TypedNameIsConfirmedWithOk) {
    EXPECT_EQ(runDialog([&] {
                  ui_test::type(u"Alice");
                  tapItem(run_.dialog, 1);
              }),
              1);
    EXPECT_TRUE(run_.confirmed);
    EXPECT_EQ(run_.text, u"Alice");
}

// What was typed stays in the field and never reaches run_.text. The list of commands shows that
// only Cancel was sent.
TEST_F(NameDialog, CancelLeavesTheNameAlone) {
    run_.text = u"Old";
    EXPECT_EQ(runDialog([&] {
                  ui_test::type(u"New");
                  tapItem(run_.dialog, 2);
              }),
              2);
    EXPECT_FALSE(run_.confirmed);
    EXPECT_EQ(run_.text, u"Old");
    EXPECT_EQ(run_.commands, std::vector<std::uint32_t>{2});
}

// One key with the result and the command it must lead to. The key travels as its name, the form
// ui_test::press takes.
struct KeyClose {
    const char* name;
    const char* key;
    std::intptr_t result;
    std::uint32_t command;
};

// Joins the fixture's runDialog with a parameter, so the same test body serves both keys.
class NameDialogKeys : public NameDialog, public testing::WithParamInterface<KeyClose> {};

TEST_P(NameDialogKeys, CloseTheDialog) {
    EXPECT_EQ(runDialog([&] {
                  ui_test::type(u"Bob");
                  ui_test::press(GetParam().key);
              }),
              GetParam().result);
    // Comparing the whole list also catches a key that sends its command twice.
    EXPECT_EQ(run_.commands, std::vector<std::uint32_t>{GetParam().command});
}

INSTANTIATE_TEST_SUITE_P(ReturnPressesTheDefaultButtonAndEscapeCancels, NameDialogKeys,
                         testing::Values(KeyClose{"Return", "Return", 1, 1}, KeyClose{"Escape", "Escape", 2, 2}),
                         [](const testing::TestParamInfo<KeyClose>& p) { return std::string(p.param.name); });

TEST_F(NameDialog, TheCloseBoxCountsAsCancel) {
    // Posted from the player's thread, so the dialog's own loop picks it up. The procedure has no
    // case for MsgClose; the platform turns it into command 2.
    EXPECT_EQ(runDialog([&] { postMessage(run_.dialog, MsgClose, 0, 0); }), 2);
    EXPECT_EQ(run_.commands, std::vector<std::uint32_t>{2});
}

// Step by step: "Alicx" loses its x and gains an e, Home and Delete take off the A to leave
// "lice", then End and Left put the caret before the e, where the "!" goes in.
TEST_F(NameDialog, EditingKeysWorkOnTheField) {
    runDialog([&] {
        ui_test::type(u"Alicx");
        ui_test::press("BackSpace");
        ui_test::type(u"e");
        ui_test::press("Home");
        ui_test::press("Delete");
        ui_test::press("End");
        ui_test::press("Left");
        ui_test::type(u"!");
        ui_test::press("Return");
    });
    EXPECT_EQ(run_.text, u"lic!e");
}

TEST_F(NameDialog, ALongNameScrollsAndIsKeptWhole) {
    // Forty characters, well below the 260 that the procedure asks for, so any loss would come
    // from the field.
    const std::u16string name = u"Abcdefghijklmnopqrstuvwxyz0123456789ABCD";
    runDialog([&] {
        ui_test::type(name);
        ui_test::press("Return");
    });
    EXPECT_EQ(run_.text, name);
}

TEST_F(NameDialog, TheFirstEditTakesTheFocusWhenTheProcedureSetsNone) {
    run_.setsFocus = false;
    Window* focus = nullptr;
    runDialog([&] {
        // Read while the dialog is open, as the focus moves on once it closes.
        focus = focusWindow();
        ui_test::type(u"Zed");
        ui_test::press("Return");
    });
    EXPECT_NE(focus, nullptr);
    // A focus on some window is not enough proof; the typed text shows that it was the edit field.
    EXPECT_EQ(run_.text, u"Zed");
}

TEST_F(NameDialog, SitsCentredInTheWorkAreaWithItsControlsInside) {
    Rect dialog, edit, ok, cancel, text;
    runDialog([&] {
        dialog = windowRect(run_.dialog);
        edit = windowRect(dialogItem(run_.dialog, ui_test::NameFieldId));
        ok = windowRect(dialogItem(run_.dialog, 1));
        cancel = windowRect(dialogItem(run_.dialog, 2));
        ui_test::press("Escape");
    });
    // Left plus right is twice the centre, so 240 stands for a centre at 120. The slack of 1
    // allows for an odd width, which cannot be centred exactly.
    EXPECT_LE(std::abs((dialog.left + dialog.right) - 240), 1);
    // The same for the height: the work area runs from 26 to 294, with its middle at 160.
    EXPECT_LE(std::abs((dialog.top + dialog.bottom) - (26 + 294)), 1);
    EXPECT_GT(dialog.width(), 125);  // dialog units are wider than a pixel
    for (const Rect& r : {edit, ok, cancel}) {
        // A rectangle cut to the dialog's bounds stays the same only if it lies wholly inside
        // them.
        EXPECT_EQ(intersectRect(r, dialog), r);
        EXPECT_FALSE(r.empty());
    }
    EXPECT_EQ(ok.top, cancel.top);
    EXPECT_LT(ok.right, cancel.left);
    EXPECT_LT(edit.bottom, ok.top);
    EXPECT_EQ(edit.left, ok.left);  // both at x = 7 dialog units
}

// With a limit of 4, "abcdef" gives "abc" and a count of 3, as one place goes to the terminator. A
// limit of 0 and an unknown item both count 0, and setting the text of an unknown item gives
// false.
TEST_F(NameDialog, ItemTextsAreCopiedUpToTheirLimit) {
    std::u16string out = u"junk";
    // These start at values that the calls must change, so a call that was skipped shows up below.
    std::int32_t copied = -1, none = -1, missing = -1;
    bool setMissing = true;
    runDialog([&] {
        setDialogItemText(run_.dialog, ui_test::NameFieldId, u"abcdef");
        copied = getDialogItemText(run_.dialog, ui_test::NameFieldId, out, 4);
        std::u16string empty;
        none = getDialogItemText(run_.dialog, ui_test::NameFieldId, empty, 0);
        std::u16string other = u"x";
        missing = getDialogItemText(run_.dialog, 9999, other, 10);
        setMissing = setDialogItemText(run_.dialog, 9999, u"y");
        ui_test::press("Escape");
    });
    EXPECT_EQ(copied, 3);
    EXPECT_EQ(out, u"abc");
    EXPECT_EQ(none, 0);
    EXPECT_EQ(missing, 0);
    EXPECT_FALSE(setMissing);
}

TEST_F(NameDialog, TimersOfOtherWindowsFireWhileItIsOpen) {
    std::uint64_t opened = 0, closed = 0;
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        // Set before the dialog opens, so only the dialog's own message loop can deliver the ticks
        // that come while it is up. This is why the test does not use runDialog.
        setTimer(game, 11, 500);
        ui_test::User player([&] {
            ui_test::letItRun();
            opened = deviceMs();
            // A span of 1600 ms holds at least three ticks of a 500 ms timer, wherever in its
            // period the span begins.
            sleepMs(1600);
            closed = deviceMs();
            ui_test::press("Escape");
        });
        dialogBox(module_.get(), ui_test::NameDialogId, game, nameProc, LParam(&run_));
        player.join();
        killTimer(game, 11);
    }));
    int during = 0;
    for (const auto& r : ui_test::recorded()) {
        // Ticks from before the dialog was seen open, or after the wait ended, do not count, as
        // the game's own loop might have brought them.
        if (r.message == MsgTimer && r.wParam == 11 && r.ms >= opened && r.ms <= closed) ++during;
    }
    EXPECT_GE(during, 3);
}

TEST_F(NameDialog, NeitherStylusNorKeysReachTheOwnerWhileItIsOpen) {
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        ui_test::User player([&] {
            ui_test::letItRun();
            ui_test::tapAt(5, 40);  // on the game window, beside the dialog
            // Tries to hand the focus to the owner on purpose, so that the key typed next would
            // reach it if nothing held it back.
            setFocus(game);
            ui_test::type(u"x");
            // Closes by message and not by key, so the end of the dialog does not depend on where
            // the focus is.
            postMessage(run_.dialog, MsgClose, 0, 0);
        });
        dialogBox(module_.get(), ui_test::NameDialogId, game, nameProc, LParam(&run_));
        player.join();
        EXPECT_TRUE(ui_test::recorded().empty());
        // The same spot as before, now from the main thread, which then pumps the messages itself.
        // It shows that the earlier silence came from the dialog and not from a tap that missed.
        test::tap(5, 40);
        ui_test::pump();
        // Asserted first, because the next line reads entry 0.
        ASSERT_EQ(ui_test::recorded().size(), 2u);  // once the dialog is gone it can
        EXPECT_EQ(ui_test::recorded()[0].message, MsgLButtonDown);
    }));
}

// Both modules hold a template under the same id and differ in the caption, so the caption on the
// screen tells which module was used.
TEST(Dialogs, TheGivenModulesTemplateIsUsed) {
    auto program = ui_test::uiModule("Congratulations!");
    auto pack = ui_test::uiModule("Herzlichen Glueckwunsch!");
    std::u16string caption;
    NameRun run;
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        ui_test::User player([&] {
            ui_test::letItRun();
            caption = windowText(run.dialog);
            ui_test::press("Escape");
        });
        dialogBox(pack.get(), ui_test::NameDialogId, game, nameProc, LParam(&run));
    }));
    EXPECT_EQ(caption, u"Herzlichen Glueckwunsch!");
}

TEST(Dialogs, AMissingTemplateRunsNothing) {
    auto module = ui_test::uiModule();
    // Both start at 0, so -1 can only come from the calls.
    std::intptr_t missing = 0, noModule = 0;
    bool called = false;
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        // A dialog procedure is a plain function pointer, so the lambda may capture nothing and
        // reaches the flag through a static. The pointer is set separately on the next line
        // because a static is initialised only once, while the flag is new on each run.
        static bool* seen = nullptr;
        seen = &called;
        auto proc = [](Window*, std::uint32_t, WParam, LParam) -> LResult {
            *seen = true;
            return 0;
        };
        missing = dialogBox(module.get(), 4242, game, proc, 0);
        noModule = dialogBox(nullptr, ui_test::NameDialogId, game, proc, 0);
    }));
    EXPECT_EQ(missing, -1);
    EXPECT_EQ(noModule, -1);
    EXPECT_FALSE(called);
}

// The About box: no edit field, so the dialog takes the keys itself; Return gives command 1 (no default button).
LResult aboutProc(Window* dialog, std::uint32_t message, WParam wParam, LParam) {
    // Ends with 7 and not with the command's own 1, so the test can tell that dialogBox returns
    // the value given to endDialog.
    if (message == MsgCommand && (wParam & 0xFFFF) == 1) endDialog(dialog, 7);
    return message == MsgInitDialog ? 1 : 0;
}

TEST(Dialogs, ADialogWithoutFieldsTakesReturnAndKeepsThePlatformColours) {
    auto module = ui_test::uiModule();
    std::intptr_t result = 0;
    Bitmap screen;
    Rect frame;
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        ui_test::User player([&] {
            ui_test::letItRun();
            screen = test::captureScreen();
            // This procedure keeps no handle, so the open dialog is found as the foreground
            // window.
            frame = windowRect(foregroundWindow());
            ui_test::saveShot(screen, "about-dialog");
            ui_test::press("Return");
        });
        result = dialogBox(module.get(), ui_test::AboutDialogId, game, aboutProc, 0);
    }));
    EXPECT_EQ(result, 7);
    // An empty frame would make the pixel checks below look at meaningless places.
    ASSERT_FALSE(frame.empty());
    // Inside the frame: the white background; the game's dark blue shows around it.
    EXPECT_EQ(ui_test::screenPixel(screen, frame.left + 3, frame.top + 3), rgb(255, 255, 255));
    EXPECT_EQ(ui_test::screenPixel(screen, 2, frame.top - 4), rgb(0, 0, 132));
    int dark = 0;
    for (std::int32_t y = frame.top; y < frame.bottom; ++y) {
        for (std::int32_t x = frame.left + 2; x < frame.right - 2; ++x) {
            if (ui_test::screenPixel(screen, x, y) == rgb(0, 0, 0)) ++dark;
        }
    }
    EXPECT_GT(dark, 20);  // the black text
}

// Closes itself as soon as it is up, as a dialog the user dismisses at once.
LResult closingProc(Window* dialog, std::uint32_t message, WParam, LParam) {
    if (message == MsgInitDialog) {
        // Ends the dialog while it is still being set up; dialogBox must still return the 1 given
        // here.
        endDialog(dialog, 1);
        return 1;
    }
    return 0;
}

TEST(DialogMemory, ShowingAndClosingDialogsLeavesNothingBehind) {
    const ui_test::ModulePtr module = ui_test::uiModule();
    test::TestDevice device;
    device.run(test::asMain([&] {
        Window* game = ui_test::makeGameWindow();
        const auto show = [&](int times) {
            for (int i = 0; i < times; ++i) {
                // A failed assertion leaves only this lambda, and the test goes on to its counts.
                ASSERT_EQ(dialogBox(module.get(), ui_test::NameDialogId, game, closingProc, 0), 1);
                // Handles the messages a closed dialog left behind, so that they do not pile up
                // and blur the counts.
                ui_test::pump();
            }
        };
        show(100);  // the window system keeps the last few destroyed windows; let it fill
        const test::LiveObjects before = test::liveObjects();
        // A single object lost per dialog would make the counts differ by 2000, so exact equality
        // can be asked for.
        show(2000);
        const test::LiveObjects after = test::liveObjects();
        EXPECT_EQ(after.windows, before.windows);
        EXPECT_EQ(after.destroyedWindowsKept, before.destroyedWindowsKept);
        EXPECT_EQ(after.contexts, before.contexts);
        EXPECT_EQ(after.bitmaps, before.bitmaps);
    }));
}

}  // namespace
