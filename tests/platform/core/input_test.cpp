// Input: the stylus with its capture and packed client positions, keys for the focused window, accelerators
// and closing the desktop window.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "core_test_support.h"
#include "platform/core/host.h"
#include "platform/core/input.h"
#include "platform/core/test_device.h"
#include "platform/data/resource_format.h"
#include "platform/resources.h"
#include "platform/window.h"

using namespace plat;
using core_test::makeWindow;
using core_test::received;
using core_test::receivedOf;

namespace {

Point at(const core_test::Received& r) { return unpackPoint(r.lParam); }

TEST(Stylus, TheWindowUnderAPressGetsEveryMoveAndTheReleaseInItsOwnClientCoordinates) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* game = makeWindow(StylePopup | StyleVisible | StyleDialogFrame, {-1, 25, 241, 345}, nullptr, u"Quorble");
        Window* other = makeWindow(StyleVisible, {0, 200, 240, 320});
        core_test::pumpPosted();
        received().clear();
        // Each step is handled before the next (moves waiting together would collapse into one).
        test::stylusDown(30, 50);  // on the game window
        core_test::pumpPosted();
        test::stylusMove(5, 30);  // still inside
        core_test::pumpPosted();
        test::stylusMove(-20, 10);  // dragged out to the left and up, over the navigation bar
        core_test::pumpPosted();
        test::stylusMove(100, 250);  // over the other window
        core_test::pumpPosted();
        test::stylusUp(100, 250);
        test::tap(120, 250);  // a new press goes to the window under it
        core_test::pumpPosted();
        const auto& r = received();
        ASSERT_EQ(r.size(), 5u + 2u);
        EXPECT_EQ(r[0].message, MsgLButtonDown);
        EXPECT_EQ(r[0].window, game);
        EXPECT_EQ(at(r[0]), (Point{30, 24}));
        EXPECT_EQ(r[1].message, MsgMouseMove);
        EXPECT_EQ(at(r[1]), (Point{5, 4}));
        EXPECT_EQ(at(r[2]), (Point{-20, -16}));
        EXPECT_EQ(r[3].window, game);
        EXPECT_EQ(at(r[3]), (Point{100, 224}));
        EXPECT_EQ(r[4].message, MsgLButtonUp);
        EXPECT_EQ(r[4].window, game);
        EXPECT_EQ(at(r[4]), (Point{100, 224}));
        EXPECT_EQ(r[5].message, MsgLButtonDown);
        EXPECT_EQ(r[5].window, other);
        EXPECT_EQ(at(r[5]), (Point{120, 50}));
        EXPECT_EQ(r[6].message, MsgLButtonUp);
        EXPECT_EQ(r[6].window, other);
    }));
}

TEST(Stylus, MovesWaitingInTheQueueCollapseIntoTheLatest) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        makeWindow(StyleVisible, {0, 26, 240, 320});
        core_test::pumpPosted();
        received().clear();
        test::stylusDown(10, 40);
        for (int x = 11; x < 60; ++x) test::stylusMove(x, 40);
        test::stylusUp(60, 40);
        core_test::pumpPosted();
        const auto moves = receivedOf(MsgMouseMove);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(at(moves[0]), (Point{59, 14}));
    }));
}

TEST(Stylus, ChildWindowsTakeTheirPressesAndDisabledOrHiddenWindowsNone) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* top = makeWindow(StyleVisible, {0, 26, 240, 320});
        Window* child = makeWindow(StyleChild | StyleVisible, {10, 10, 110, 60}, top);
        Window* grandchild = makeWindow(StyleChild | StyleVisible, {5, 5, 25, 25}, child);
        Window* hiddenChild = makeWindow(StyleChild, {150, 10, 200, 60}, top);
        core_test::pumpPosted();
        received().clear();
        test::tap(60, 70);    // the child
        test::tap(16, 42);    // the grandchild inside it
        test::tap(160, 40);   // the hidden child is not there: its parent takes it
        enableWindow(child, false);
        EXPECT_FALSE(windowEnabled(child));
        test::tap(16, 42);    // inside a disabled window: dropped
        enableWindow(child, true);
        core_test::pumpPosted();
        const auto downs = receivedOf(MsgLButtonDown);
        ASSERT_EQ(downs.size(), 3u);
        EXPECT_EQ(downs[0].window, child);
        EXPECT_EQ(at(downs[0]), (Point{50, 34}));
        EXPECT_EQ(downs[1].window, grandchild);
        EXPECT_EQ(at(downs[1]), (Point{1, 1}));
        EXPECT_EQ(downs[2].window, top);
        EXPECT_FALSE(windowVisible(hiddenChild));
        EXPECT_TRUE(windowVisible(grandchild));
    }));
}

TEST(Keys, KeysGoToTheFocusWindowOrElseTheForegroundWindow) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* top = makeWindow(StyleVisible, {0, 26, 240, 320});
        Window* field = makeWindow(StyleChild | StyleVisible, {10, 10, 110, 30}, top);
        core_test::pumpPosted();
        EXPECT_EQ(focusWindow(), top);
        received().clear();
        test::typeText(u"a");
        setFocus(field);
        EXPECT_EQ(focusWindow(), field);
        test::typeText(u"B ");
        EXPECT_TRUE(test::pressKey("BackSpace"));
        EXPECT_TRUE(test::pressKey("Left"));
        EXPECT_FALSE(test::pressKey("Hyper"));
        core_test::pumpPosted();  // translates, so characters follow their key presses
        std::vector<std::pair<Window*, std::uint32_t>> chars;
        for (const auto& r : receivedOf(MsgChar)) chars.emplace_back(r.window, std::uint32_t(r.wParam));
        const std::vector<std::pair<Window*, std::uint32_t>> expected = {
            {top, u'a'}, {field, u'B'}, {field, u' '}, {field, 0x08}};
        EXPECT_EQ(chars, expected);
        const auto downs = receivedOf(MsgKeyDown);
        ASSERT_EQ(downs.size(), 5u);
        EXPECT_EQ(downs[0].wParam, WParam('A'));
        EXPECT_EQ(downs[1].wParam, WParam('B'));
        EXPECT_EQ(downs[2].wParam, WParam(KeySpace));
        EXPECT_EQ(downs[3].wParam, WParam(KeyBack));
        EXPECT_EQ(downs[4].wParam, WParam(KeyLeft));
        EXPECT_EQ(receivedOf(MsgKeyUp).size(), 5u);
        EXPECT_EQ(receivedOf(MsgSetFocus).size(), 1u);
        EXPECT_EQ(receivedOf(MsgKillFocus).size(), 1u);
    }));
}

// The program's resources with accelerator table 106: Ctrl+Q gives command 8.
void useAccelerators() {
    static const std::vector<std::uint8_t> bytes = resfmt::writeContainer(
        {{std::uint16_t(ResType::Accelerators), 106, resfmt::encodeAccelerators({Accelerator{true, false, false, u'Q', 8}})}});
    setAppModuleBytes(bytes);
}

TEST(Keys, AHandlerSeesTheModifiersAsTheyWereWhenItsKeyWentDown) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        makeWindow(StyleVisible, {0, 26, 240, 320});
        core_test::pumpPosted();
        // Every stroke is queued whole before the first of its messages is fetched.
        test::pressKey("shift+Left");
        test::pressKey("Right");
        test::pressKey("ctrl+shift+Up");
        postMessage(nullptr, MsgUser + 1, 0, 0);
        std::vector<std::tuple<WParam, bool, bool>> seen;  // key, Shift held, Ctrl held
        Message m;
        while (getMessage(m) && !(m.window == nullptr && m.message == MsgUser + 1)) {
            if (m.message == MsgKeyDown && m.wParam != KeyShift && m.wParam != KeyControl)
                seen.emplace_back(m.wParam, keyHeld(KeyShift), keyHeld(KeyControl));
        }
        const std::vector<std::tuple<WParam, bool, bool>> expected = {
            {KeyLeft, true, false}, {KeyRight, false, false}, {KeyUp, true, true}};
        EXPECT_EQ(seen, expected);
        EXPECT_FALSE(keyHeld(KeyShift));
        EXPECT_FALSE(keyHeld(KeyControl));
        EXPECT_FALSE(keyHeld(100000));
    }));
}

TEST(Keys, F10AndAltAloneAreTheMenuKey) {
    struct Case {
        std::vector<std::string> keys;
        std::size_t menuKeys;
    };
    const Case cases[] = {
        {{"F10"}, 1}, {{"Alt"}, 1}, {{"Alt", "Alt"}, 2}, {{"alt+x"}, 0}, {{"alt+F10"}, 1}, {{"Left", "F1"}, 0},
    };
    for (const Case& c : cases) {
        test::TestDevice device;
        device.run(test::asMain([&] {
            core_test::registerRecordingClasses();
            Window* w = makeWindow(StyleVisible, {0, 26, 240, 320});
            core_test::pumpPosted();
            received().clear();
            for (const std::string& key : c.keys) EXPECT_TRUE(test::pressKey(key));
            core_test::pumpPosted();
            const auto menu = receivedOf(MsgSysCommand);
            EXPECT_EQ(menu.size(), c.menuKeys) << c.keys[0];
            for (const auto& r : menu) {
                EXPECT_EQ(r.window, w);
                EXPECT_EQ(r.wParam, SysCommandKeyMenu);
            }
        }));
    }
    // A stylus press while Alt is down makes it a modifier too.
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        makeWindow(StyleVisible, {0, 26, 240, 320});
        core_test::pumpPosted();
        received().clear();
        core::injectKey(KeyAlt, true, 0, {});
        test::tap(50, 50);
        core::injectKey(KeyAlt, false, 0, {});
        core_test::pumpPosted();
        EXPECT_TRUE(receivedOf(MsgSysCommand).empty());
    }));
}

// Stands for the game's window: records and keeps itself open when asked to close.
LResult gameProc(Window* w, std::uint32_t message, WParam wParam, LParam lParam) {
    received().push_back(core_test::Received{w, message, wParam, lParam, 0, {}});
    return message == MsgClose ? 0 : defWindowProc(w, message, wParam, lParam);
}

// The page hidden (the browser's presenting thread asks) goes the same way as the close.
TEST(Keys, CtrlQClosingAndSuspendingReachTheProgramsQuorbleWindow) {
    useAccelerators();
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        registerClass(WindowClass{u"Quorble", 0, gameProc, nullptr, 0, true});
        Window* helper = makeWindow(StyleVisible, {0, 0, 240, 294}, nullptr, u"Quorble");
        Window* game = makeWindow(StyleVisible, {0, 26, 240, 320}, helper, u"Quorble", u"Quorble");
        Window* dialog = makeWindow(StyleVisible, {20, 60, 220, 200}, game, u"Congratulations!");
        core_test::pumpPosted();
        EXPECT_EQ(foregroundWindow(), dialog);
        received().clear();
        EXPECT_TRUE(test::pressKey("ctrl+q"));
        test::closeProgram();
        core::requestSuspend();
        test::pressKey("q");  // without Ctrl no accelerator: a plain key for the dialog
        setAcceleratorTarget(helper);
        test::pressKey("ctrl+Q");
        core::requestSuspend();
        test::closeProgram();  // the helper's class closes it for good: asked last
        core_test::pumpPosted();
        std::vector<std::pair<Window*, std::uint32_t>> seen;
        for (const auto& r : received())
            if (r.message == MsgCommand || r.message == MsgClose || r.message == MsgKeyDown || r.message == MsgSuspend)
                seen.emplace_back(r.window, r.message == MsgCommand ? std::uint32_t(r.wParam & 0xFFFF) : r.message);
        const std::vector<std::pair<Window*, std::uint32_t>> expected = {
            {dialog, MsgKeyDown},  // Ctrl goes to the focused dialog...
            {game, 8},             // ...but Ctrl+Q is the Exit command of the game's window
            {game, MsgClose},      // the desktop window's close button
            {game, MsgSuspend},    // the page hidden
            {dialog, MsgKeyDown},  // a plain "q"
            {dialog, MsgKeyDown},  // Ctrl
            {helper, 8},           // the accelerator target chosen since
            {helper, MsgSuspend},
            {helper, MsgClose},
        };
        EXPECT_EQ(seen, expected);
    }));
    setAppModuleBytes({});
}

}  // namespace
