// The desktop window's view: where the screen lies in windows of every size, and points mapped both ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/core/view.h"
#include "platform/surface.h"

using namespace plat;
using plat::core::fitScreen;
using plat::core::ViewTransform;

namespace {

struct ViewCase {
    std::int32_t outW, outH;
    double scale;
    bool whole;
    std::int32_t left, top, width, height;
    Point screen;  // a device pixel ...
    Point window;  // ... and the window pixel at its centre
};

TEST(View, FitsTheWholeScreenAsLargeAsItGoes) {
    const ViewCase cases[] = {
        {240, 320, 1.0, true, 0, 0, 240, 320, {10, 20}, {10, 20}},
        {480, 640, 2.0, true, 0, 0, 480, 640, {10, 20}, {21, 41}},
        {1000, 600, 1.875, false, 275, 0, 450, 600, {239, 319}, {724, 599}},
        {300, 300, 0.9375, false, 37, 0, 225, 300, {0, 0}, {37, 0}},
        {1920, 1080, 3.375, false, 555, 0, 810, 1080, {120, 160}, {961, 541}},
        {3840, 2160, 6.75, false, 1110, 0, 1620, 2160, {0, 319}, {1113, 2156}},
        {1000, 1300, 4.0, true, 20, 10, 960, 1280, {0, 0}, {22, 12}},
    };
    for (const ViewCase& c : cases) {
        const ViewTransform v = fitScreen(c.outW, c.outH);
        SCOPED_TRACE(testing::Message() << c.outW << " x " << c.outH);
        EXPECT_DOUBLE_EQ(v.scale, c.scale);
        EXPECT_EQ(v.whole, c.whole);
        EXPECT_EQ(v.left, c.left);
        EXPECT_EQ(v.top, c.top);
        EXPECT_EQ(v.width, c.width);
        EXPECT_EQ(v.height, c.height);
        EXPECT_EQ(core::screenToWindow(v, c.screen), c.window);
        EXPECT_EQ(core::windowToScreen(v, c.window.x, c.window.y), c.screen);
        // Off the picture maps off the screen.
        const Point outside = core::windowToScreen(v, v.left - 1, v.top + v.height);
        EXPECT_LT(outside.x, 0);
        EXPECT_GE(outside.y, ScreenHeight);
    }
}

TEST(View, EveryDevicePixelIsAnEvenBlockWithAtMostOneBlendedEdge) {
    // A screen of alternating black and white columns, scaled by 1.875: each output pixel is pure black, pure white,
    // or (at most one per boundary) a blend.
    std::vector<std::uint16_t> screen(std::size_t(ScreenWidth) * ScreenHeight);
    for (std::int32_t y = 0; y < ScreenHeight; ++y)
        for (std::int32_t x = 0; x < ScreenWidth; ++x) screen[std::size_t(y * ScreenWidth + x)] = x % 2 ? 0xFFFF : 0;
    const ViewTransform v = fitScreen(1000, 600);
    core::Scaler scaler;
    scaler.setView(v);
    std::vector<std::uint32_t> out(std::size_t(v.outW) * std::size_t(v.outH), 0x123456);
    std::int32_t first = 0, last = 0;
    scaler.scale(screen.data(), 0, ScreenHeight, reinterpret_cast<std::uint8_t*>(out.data()), v.outW * 4, first, last);
    EXPECT_EQ(first, v.top);
    EXPECT_EQ(last, v.top + v.height);
    const std::uint32_t* row = out.data() + std::size_t(v.top + 100) * std::size_t(v.outW);
    EXPECT_EQ(row[v.left - 1], 0x123456u);  // the border is left alone
    EXPECT_EQ(row[v.left + v.width], 0x123456u);
    int blendedRun = 0;
    int pureRun = 0;
    for (std::int32_t x = v.left; x < v.left + v.width; ++x) {
        const std::uint32_t p = row[x];
        if (p == 0 || p == 0xFFFFFF) {
            ++pureRun;
            blendedRun = 0;
        } else {
            ++blendedRun;
            EXPECT_LE(blendedRun, 1) << "two blended pixels side by side at " << x;
        }
    }
    EXPECT_GT(pureRun, v.width / 2);
    // A change of a few rows rescales only the window rows that show them.
    scaler.scale(screen.data(), 10, 12, reinterpret_cast<std::uint8_t*>(out.data()), v.outW * 4, first, last);
    EXPECT_EQ(first, v.top + 18);  // row 10 starts at 10 x 1.875 = 18.75: the blended row 18 shows it too
    EXPECT_EQ(last, v.top + 23);   // row 11 ends at 22.5
}

TEST(View, AChangeLowOnATallWindowReportsItsOwnRows) {
    // A phone held upright: the picture sits 450 rows down, so the rows of the menu bar lie below window row
    // 1440, the picture's height. Only they are written, and only they are reported.
    const ViewTransform v = fitScreen(1080, 2340);
    ASSERT_EQ(v.top, 450);
    ASSERT_EQ(v.height, 1440);
    core::Scaler scaler;
    scaler.setView(v);
    const std::vector<std::uint16_t> screen(std::size_t(ScreenWidth) * ScreenHeight, 0xF800);
    const std::uint32_t untouched = 0x123456;
    std::vector<std::uint32_t> out(std::size_t(v.outW) * std::size_t(v.outH), untouched);
    std::int32_t first = 0, last = 0;
    scaler.scale(screen.data(), 294, ScreenHeight, reinterpret_cast<std::uint8_t*>(out.data()), v.outW * 4, first, last);
    EXPECT_EQ(first, v.top + 1323);  // row 294 starts at 294 x 4.5 = 1323
    EXPECT_EQ(last, v.top + v.height);
    for (std::int32_t y = v.top; y < v.top + v.height; ++y) {
        const bool written = y >= first && y < last;
        EXPECT_EQ(out[std::size_t(y) * std::size_t(v.outW) + std::size_t(v.left)] != untouched, written) << "row " << y;
    }
}

TEST(View, TheWindowsWholeScaleFitsTheArea) {
    EXPECT_EQ(core::wholeScaleFitting(1264, 976), 3);   // 1280 x 1024 less decorations
    EXPECT_EQ(core::wholeScaleFitting(1008, 720), 2);   // 1024 x 768
    EXPECT_EQ(core::wholeScaleFitting(200, 200), 1);    // never below 1
    EXPECT_EQ(core::wholeScaleFitting(3824, 2112), 6);  // 4K
}

}  // namespace
