// When the display composes and presents a frame: only when something shown changed, and only a new picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core_test_support.h"
#include "platform/core/test_device.h"
#include "platform/gfx.h"
#include "platform/system.h"
#include "platform/window.h"

using namespace plat;
using core_test::makeWindow;
using core_test::paint;

namespace {

// Counts the frames a test device composes and presents around single changes to its windows. The
// changes run inside the device's main function, each followed by a 20 ms pause, longer than a
// frame of 1/60 s, so that a frame boundary passes before the counters are read again. A second
// test checks that drawing identical pixels still paces a thread by frames.
struct DamageCase {
    std::string change;
    std::function<void()> make;
    bool composed;
    bool presented;
};

TEST(Presentation, OnlyChangesOfWhatIsShownAreComposedAndOnlyNewPicturesPresented) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* shown = makeWindow(StyleVisible, {0, 26, 240, 320}, nullptr, u"Shown");
        Window* hidden = makeWindow(0, {0, 26, 240, 320}, nullptr, u"Hidden");
        Window* small = makeWindow(StyleVisible, {20, 60, 60, 100}, nullptr, u"Shown");
        paint(shown, rgb(255, 0, 0));
        paint(small, rgb(0, 0, 255));
        // The order matters, as the rows share the windows. Identical pixels need the red painted
        // above, the second move repeats the place of the first, and the hidden window is shown
        // last because earlier rows need it hidden. The clock row sleeps to 5 ms past the next
        // device minute: at 200 ms it sleeps 60000 - 200 + 5 = 59805 ms.
        const DamageCase cases[] = {
            {"nothing", [] {}, false, false},
            {"a window drawn with identical pixels", [&] { paint(shown, rgb(255, 0, 0)); }, true, false},
            {"a window drawn with new pixels", [&] { paint(shown, rgb(0, 255, 0)); }, true, true},
            {"a hidden window drawn", [&] { paint(hidden, rgb(255, 255, 255)); }, false, false},
            {"a context taken and given back on a hidden window", [&] { releaseDc(hidden, getWindowDc(hidden)); },
             false, false},
            {"a window moved", [&] { moveWindow(small, 30, 60, 40, 40); }, true, true},
            {"a window moved to where it is", [&] { moveWindow(small, 30, 60, 40, 40); }, false, false},
            {"the clock's minute", [] { sleepMs(std::uint32_t(60000 - deviceMs() % 60000 + 5)); }, true, true},
            {"a window shown", [&] { showWindow(hidden, true); }, true, true},
        };
        // Takes up the creation and painting above, which would otherwise be counted for the row
        // that changes nothing.
        sleepMs(20);  // the first frame
        for (const DamageCase& c : cases) {
            const test::FrameCounts before = test::frameCounts();
            c.make();
            sleepMs(20);  // past the next frame boundary
            const test::FrameCounts after = test::frameCounts();
            // The counts are exact: the clock row sleeps through thousands of frame boundaries and
            // may still compose only one frame.
            EXPECT_EQ(after.composed - before.composed, c.composed ? 1u : 0u) << c.change;
            EXPECT_EQ(after.presented - before.presented, c.presented ? 1u : 0u) << c.change;
        }
    }));
}

TEST(Presentation, AThreadThatDrewStillWaitsForAFrameBoundaryWhenItsPixelsDidNotChange) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* w = makeWindow(StyleVisible, {0, 26, 240, 320}, nullptr, u"Shown");
        paint(w, rgb(255, 0, 0));
        sleepMs(20);
        // The first wait may start partway through a frame and be shorter, so the bound below is
        // five frames, 5 * 1000 / 60 = 83 ms, for six waits.
        const std::uint64_t start = deviceMs();
        for (int i = 0; i < 6; ++i) {
            paint(w, rgb(255, 0, 0));
            sleepMs(0);
        }
        // Six draws, each followed by a wait for the next frame: about six frames of time went by.
        EXPECT_GE(deviceMs() - start, 5 * 1000 / 60u);
        // Counted since the device started: the one picture is the first red one, and the six
        // redraws add none.
        EXPECT_EQ(test::frameCounts().presented, 1u);
    }));
}

}  // namespace
