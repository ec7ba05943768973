// Windows on the screen: geometry, contexts clipped to client areas, z-order, the compositor and the navigation bar.
#include <gtest/gtest.h>

#include "core_test_support.h"
#include "platform/core/navbar.h"
#include "platform/core/test_device.h"
#include "platform/gfx.h"
#include "platform/window.h"

using namespace plat;
using core_test::makeWindow;
using core_test::paint;
using core_test::pixelAt;

namespace {

// Each test body runs as the main function of a fresh TestDevice, and the tests that make windows
// register the recording classes first, since makeWindow needs its class. Windows are coloured
// through paint, then captureScreen composes them with the navigation bar into a Bitmap whose
// pixels show who lies on top and where each is cut. Geometry is checked in screen, client and
// surface coordinates, which differ by the frame and by the window's place. Messages the bar sends
// are read from a shared record, which fills only once pumpPosted has run.
constexpr Colour Red = rgb(255, 0, 0);
constexpr Colour Blue = rgb(0, 0, 255);
constexpr Colour Black = rgb(0, 0, 0);
constexpr Colour White = rgb(255, 255, 255);
constexpr Colour Frame = rgb(66, 65, 66);  // dark grey as RGB565 gives it back
// These are values RGB565 gives back exactly when high bits are repeated below: 16 is 2 x 8, 24 is
// 6 x 4 and 66 is 8 x 8 + 2. Pixels can therefore be compared without a tolerance.
constexpr Colour NavBar = rgb(16, 24, 66);

TEST(Windows, AFramedPopupAtTheGamesPlaceHasItsClientAreaBelowTheNavigationBar) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* owner = makeWindow(StyleVisible | StyleCaption, {0, 0, 240, 294}, nullptr, u"Quorble");
        // The window is 242 x 320 with a frame one pixel wide. Its left and right frame columns
        // fall at x = -1 and x = 240, just off the screen, which leaves the whole 240 pixel width
        // to the client area.
        Window* game = makeWindow(StylePopup | StyleVisible | StyleDialogFrame | StyleSysMenu, {-1, 25, 241, 345}, owner,
                                  u"Quorble");
        EXPECT_EQ(windowRect(game), (Rect{-1, 25, 241, 345}));
        // 242 - 2 = 240 wide and 320 - 2 = 318 high. The client area starts at (-1 + 1, 25 + 1) =
        // (0, 26), the first row below the bar.
        EXPECT_EQ(clientRect(game), (Rect{0, 0, 240, 318}));
        EXPECT_EQ(clientToScreen(game, {0, 0}), (Point{0, 26}));
        EXPECT_EQ(screenToClient(game, {10, 30}), (Point{10, 4}));
        EXPECT_EQ(parentWindow(game), owner);
        // A child's rectangle is given in its parent's client coordinates, so 268 becomes 26 + 268
        // = 294 on the screen, and its bottom edge meets the screen's at 320.
        Window* bar = makeWindow(StyleChild | StyleVisible, {0, 268, 240, 294}, game);
        EXPECT_EQ(windowRect(bar), (Rect{0, 294, 240, 320}));
        EXPECT_EQ(clientToScreen(bar, {5, 5}), (Point{5, 299}));
        EXPECT_EQ(parentWindow(bar), game);
    }));
}

TEST(Windows, WindowContextsDrawOnlyInsideTheClientArea) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* game = makeWindow(StylePopup | StyleVisible | StyleDialogFrame, {-1, 25, 241, 345}, nullptr, u"Quorble");
        // A child reaching past its parent's client area is cut at it.
        Window* child = makeWindow(StyleChild | StyleVisible, {200, 100, 300, 150}, game);
        paint(game, Red);
        paint(child, Blue);
        const Bitmap screen = test::captureScreen();
        // Client (0, 0) is screen (0, 26), so the child covers rows 126 to 175 and would cover
        // columns 200 to 299. Rectangles exclude their right and bottom edges, so row 176 is the
        // parent's again.
        EXPECT_EQ(pixelAt(screen, 0, 26), Red);     // the client area's first pixel
        EXPECT_EQ(pixelAt(screen, 239, 319), Red);  // its last one on screen
        EXPECT_EQ(pixelAt(screen, 199, 126), Red);
        EXPECT_EQ(pixelAt(screen, 200, 126), Blue);
        EXPECT_EQ(pixelAt(screen, 239, 175), Blue);
        EXPECT_EQ(pixelAt(screen, 239, 176), Red);
        // Nothing was drawn on the frame (its left column is off screen, its top row under the bar).
        Dc* dc = getWindowDc(game);
        ASSERT_NE(dc, nullptr);
        // The surface holds the whole window with its frame, so its coordinates start at the
        // frame's corner: columns 0 and 241 are frame, and column 240 is the last client column.
        EXPECT_EQ(fromRgb565(dc->surface->row(0)[5]), Frame);
        EXPECT_EQ(fromRgb565(dc->surface->row(100)[0]), Frame);
        EXPECT_EQ(fromRgb565(dc->surface->row(100)[241]), Frame);
        EXPECT_EQ(fromRgb565(dc->surface->row(100)[240]), Red);
        EXPECT_EQ(dc->clip, (Rect{1, 1, 241, 319}));
        releaseDc(game, dc);
        Dc* childDc = getWindowDc(child);
        // The child's context is measured in its parent's surface: 200 + 1 and 100 + 1 for the
        // frame. Its clip would end at 301 by its own width, but stops at 241, where the parent's
        // client area ends.
        EXPECT_EQ(childDc->origin, (Point{201, 101}));
        EXPECT_EQ(childDc->clip, (Rect{201, 101, 241, 151}));
        releaseDc(child, childDc);
    }));
}

TEST(Windows, ScreenContextsAreReleasedThroughReleaseDc) {
    test::TestDevice device;
    device.run(test::asMain([] {
        Dc* screen = getScreenDc();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->kind, DcKind::Screen);
        fillRect(screen, Rect{0, 0, 240, 320}, Red);
        // A screen context belongs to no window, so it is given back with a null one.
        releaseDc(nullptr, screen);
        EXPECT_EQ(pixelAt(test::captureScreen(), 100, 100), Black);  // the compositor draws the screen anew
    }));
}

TEST(Windows, NewSurfacesTakeTheClassBackground) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        makeWindow(StyleVisible, {0, 40, 100, 100}, nullptr, u"", u"WhiteRecorder");
        makeWindow(StyleVisible, {100, 40, 200, 100}, nullptr, u"", u"Recorder");
        // Neither window has been painted, so the colours seen are those their surfaces were made
        // with.
        const Bitmap screen = test::captureScreen();
        EXPECT_EQ(pixelAt(screen, 50, 80), White);
        EXPECT_EQ(pixelAt(screen, 150, 80), Black);
    }));
}

TEST(Compositor, LaterWindowsLieOnTopAndOwnedWindowsStayAboveTheirOwner) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* a = makeWindow(StyleVisible, {0, 30, 100, 100}, nullptr, u"A");
        Window* b = makeWindow(StyleVisible, {50, 30, 150, 100}, nullptr, u"B");
        Window* owned = makeWindow(StyleVisible, {0, 90, 20, 110}, a, u"");
        // Made last, covering the others and painted white, this window would hide them all if it
        // counted. Without StyleVisible it must neither show nor become the foreground window.
        Window* hidden = makeWindow(0, {0, 30, 240, 320}, nullptr, u"Hidden");
        paint(a, Red);
        paint(b, Blue);
        paint(owned, White);
        paint(hidden, White);
        // Both a and b cover column 75 (0 to 99 and 50 to 149), so this pixel tells which of them
        // is on top.
        EXPECT_EQ(pixelAt(test::captureScreen(), 75, 50), Blue);
        EXPECT_EQ(pixelAt(test::captureScreen(), 10, 95), White);
        EXPECT_EQ(foregroundWindow(), owned);
        // Raising the owner puts it above b, yet the window it owns must move up with it, or the
        // pixel at (10, 95) would turn red.
        setForegroundWindow(a);
        EXPECT_EQ(foregroundWindow(), a);
        Bitmap screen = test::captureScreen();
        EXPECT_EQ(pixelAt(screen, 75, 50), Red);
        EXPECT_EQ(pixelAt(screen, 10, 95), White);  // still above its owner
        EXPECT_EQ(pixelAt(screen, 120, 50), Blue);
        showWindow(a, false);
        EXPECT_EQ(foregroundWindow(), owned);  // the topmost shown window takes over
        screen = test::captureScreen();
        // Hiding a uncovers the empty screen at column 20 and b at column 75.
        EXPECT_EQ(pixelAt(screen, 20, 50), Black);
        EXPECT_EQ(pixelAt(screen, 75, 50), Blue);
        EXPECT_EQ(pixelAt(screen, 200, 200), Black);
    }));
}

// Counts the light pixels of a screen area: text in white on the dark bar.
int lightPixels(const Bitmap& screen, Rect r) {
    // Red alone is enough to tell text from bar, whose red is 16. Faint edges of letters at or
    // below 128 are not counted. A red window would count as light, so callers must keep the
    // rectangle within the bar's rows, 0 to 25.
    int n = 0;
    for (std::int32_t y = r.top; y < r.bottom; ++y)
        for (std::int32_t x = r.left; x < r.right; ++x)
            if (redOf(pixelAt(screen, x, y)) > 128) ++n;
    return n;
}

TEST(NavigationBar, ShowsTheForegroundTitleAndTheClockAboveAllWindows) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* untitled = makeWindow(StyleVisible, {0, 0, 240, 320}, nullptr, u"");
        paint(untitled, Red);
        Bitmap screen = test::captureScreen();
        EXPECT_EQ(pixelAt(screen, 150, 1), NavBar);
        EXPECT_EQ(pixelAt(screen, 150, 25), NavBar);
        EXPECT_EQ(pixelAt(screen, 150, 26), Red);  // the window shows from the row below it
        // An empty title leaves the left part of the bar dark, which gives the titled window below
        // something to differ from.
        EXPECT_EQ(lightPixels(screen, {0, 0, 120, 26}), 0);
        EXPECT_GT(lightPixels(screen, {190, 0, 240, 26}), 10);  // "00:00"
        makeWindow(StyleVisible, {0, 26, 10, 10}, nullptr, u"Quorble");
        screen = test::captureScreen();
        // The new window has become the foreground one, so its title now fills the part that was
        // dark.
        EXPECT_GT(lightPixels(screen, {0, 0, 120, 26}), 20);
    }));
}

TEST(NavigationBar, TheDoneButtonSendsCommandOneToItsWindow) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* dialog = makeWindow(StyleVisible, {0, 26, 240, 320}, nullptr, u"Rules");
        core_test::pumpPosted();
        // The clock already puts light pixels here, so the button is recognised by an increase and
        // not by a count above zero.
        const int withoutButton = lightPixels(test::captureScreen(), {200, 0, 240, 26});
        setNavBarDoneTarget(dialog);
        const int withButton = lightPixels(test::captureScreen(), {200, 0, 240, 26});
        EXPECT_GT(withButton, withoutButton);
        // Messages from creating the window must not be mistaken for the effect of the taps.
        core_test::received().clear();
        test::tap(220, 12);
        test::tap(100, 12);  // elsewhere on the bar: nothing
        core_test::pumpPosted();
        const auto commands = core_test::receivedOf(MsgCommand);
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].window, dialog);
        EXPECT_EQ(commands[0].wParam, 1u);
        // The bar consumes both taps: neither reaches a window as a press of the mouse button.
        EXPECT_TRUE(core_test::receivedOf(MsgLButtonDown).empty());
        setNavBarDoneTarget(nullptr);
        test::tap(220, 12);
        core_test::pumpPosted();
        // The record was not cleared after the first tap, so a count still at one means that the
        // tap without a target added nothing.
        EXPECT_EQ(core_test::receivedOf(MsgCommand).size(), 1u);
    }));
}

TEST(Windows, FindWindowMatchesClassAndTitleOfTopLevelWindows) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* helper = makeWindow(0, {0, 0, 10, 10}, nullptr, u"Quorble", u"WhiteRecorder");
        // Having an owner does not make a window a child. Without StyleChild it stays top-level
        // and can be found, even though it is not visible.
        Window* game = makeWindow(0, {0, 0, 10, 10}, helper, u"Quorble");
        makeWindow(StyleChild, {0, 0, 5, 5}, game, u"Child");
        EXPECT_EQ(findWindow(u"Recorder", u"Quorble"), game);
        EXPECT_EQ(findWindow(u"WhiteRecorder", u"Quorble"), helper);
        // The class and title both match the child made above, so it is left out only for not
        // being top-level.
        EXPECT_EQ(findWindow(u"Recorder", u"Child"), nullptr);
        EXPECT_EQ(findWindow(u"Recorder", u"Other"), nullptr);
        setWindowText(game, u"Other");
        EXPECT_EQ(findWindow(u"Recorder", u"Other"), game);
        EXPECT_EQ(windowText(game), u"Other");
        EXPECT_EQ(windowClassName(game), u"Recorder");
    }));
}

}  // namespace
