// Pens and polylines: the selection frame's ring, the undrawn last point and Bresenham's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/gfx.h"
#include "test_support.h"

using namespace plat;
using gfxtest::Canvas;

namespace {

// Colours hold blue in the high byte, so 0x00FFFF is full red and green. Bitmaps store the 565
// form, which is what the pixel checks compare.
const std::uint16_t Yellow = toRgb565(0x00FFFF);

// Draws a closed 24 by 24 ring whose top left corner is (x0, y0). The fifth point repeats the
// first because polyline leaves its last point out, and that pixel is already drawn as the start
// of the first side.
void drawFrame(Dc* dc, std::int32_t x0, std::int32_t y0) {
    Pen* pen = createSolidPen(0, 0x00FFFF);
    Pen* previous = selectPen(dc, pen);
    const Point ring[] = {{x0, y0}, {x0 + 23, y0}, {x0 + 23, y0 + 23}, {x0, y0 + 23}, {x0, y0}};
    polyline(dc, ring, 5);
    // Selecting returns the pen that was in place, so this both checks that ours was still
    // selected and takes it out of the context before it is deleted.
    EXPECT_EQ(selectPen(dc, previous), pen);
    deletePen(pen);
}

TEST(Polyline, SelectionFrameCoversExactlyTheRingOfTheCell) {
    Canvas canvas(40, 40);
    drawFrame(canvas.dc, 0, 0);
    // Each side draws its starting corner but not its end, so four sides of 23 pixels give 92 with
    // no corner counted twice.
    EXPECT_EQ(gfxtest::countPixels(canvas.bitmap, Yellow), 92);
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const bool onRing = x < 24 && y < 24 && (x == 0 || y == 0 || x == 23 || y == 23);
            ASSERT_EQ(canvas.at(x, y) == Yellow, onRing) << x << "," << y;
        }
    }
    EXPECT_EQ(canvas.at(0, 0), Yellow);
    EXPECT_EQ(canvas.at(23, 23), Yellow);
}

TEST(Polyline, FrameOfAnEdgeCellIsCutAtTheWindowClip) {
    Bitmap surface(260, 260);
    // The clip is in surface coordinates, while drawing is relative to the origin: client column
    // 239 lands on surface column 249, the last one inside the exclusive edge at 250.
    Dc window = gfxtest::windowDc(surface, {10, 10}, {10, 10, 250, 250});
    drawFrame(&window, 216, 216);  // cell (9, 9): its ring ends at 239, the clip's last column
    EXPECT_EQ(gfxtest::countPixels(surface, Yellow), 92);
    EXPECT_EQ(surface.row(249)[249], Yellow);
    drawFrame(&window, 230, -10);  // partly outside: nothing may land outside the clip
    const Rect ink = gfxtest::inkBounds(surface, 0);
    // The intersection equals the ink only if the ink lies wholly inside the clip.
    EXPECT_EQ(intersectRect(ink, window.clip), ink);
}

TEST(Polyline, LastPointIsNotDrawn) {
    Canvas canvas(10, 10);
    const Point segment[] = {{1, 1}, {6, 1}};
    polyline(canvas.dc, segment, 2);  // no pen selected: one black pixel, so draw on white
    Canvas white(10, 10, 0xFFFF);
    polyline(white.dc, segment, 2);
    // Columns 1 to 5 are drawn and column 6, the end point, is not. The rectangle's right and
    // bottom edges are exclusive, hence 6 and 2.
    EXPECT_EQ(gfxtest::inkBounds(white.bitmap, 0xFFFF), (Rect{1, 1, 6, 2}));
    const Point single[] = {{3, 3}};
    // A single point is also the last point, so nothing is drawn.
    polyline(white.dc, single, 1);
    EXPECT_EQ(white.at(3, 3), 0xFFFF);
}

struct Slope {
    Point from, to;
};
class BresenhamLine : public ::testing::TestWithParam<Slope> {};

// One pixel per step along the major axis, each within half a pixel of the true line, ending one short of `to`.
TEST_P(BresenhamLine, StaysWithinHalfAPixelOfTheTrueLine) {
    const Slope s = GetParam();
    Canvas canvas(40, 40, 0xFFFF);
    Pen* pen = createSolidPen(1, rgb(0, 0, 255));
    selectPen(canvas.dc, pen);
    const Point points[] = {s.from, s.to};
    polyline(canvas.dc, points, 2);
    const std::int32_t dx = s.to.x - s.from.x, dy = s.to.y - s.from.y;
    // The major axis is the one with the larger distance; an exact diagonal counts as x-major.
    const bool xMajor = std::abs(dx) >= std::abs(dy);
    std::int32_t drawn = 0;
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            if (canvas.at(x, y) == 0xFFFF) continue;
            ++drawn;
            // t is the fraction of the way from start to end. Dividing by the signed distance
            // keeps it positive for lines drawn backwards: from x = 30 to 2, the pixel at 29 gives
            // -1 / -28. The ends must differ along the major axis, or this would divide by zero.
            const double t = xMajor ? double(x - s.from.x) / dx : double(y - s.from.y) / dy;
            const double off = xMajor ? y - (s.from.y + t * dy) : x - (s.from.x + t * dx);
            EXPECT_LE(std::abs(off), 0.5) << x << "," << y;
            EXPECT_GE(t, 0.0);
            EXPECT_LT(t, 1.0);
        }
    }
    // From (2, 3) to (30, 10) the distances are 28 and 7, so 28 pixels are expected.
    EXPECT_EQ(drawn, std::max(std::abs(dx), std::abs(dy)));
    EXPECT_EQ(canvas.at(s.to.x, s.to.y), 0xFFFF);
    selectPen(canvas.dc, nullptr);
    deletePen(pen);
}

// The slopes cover both major axes, both directions of the same line, an exact diagonal, and a
// line whose x falls while its y grows.
INSTANTIATE_TEST_SUITE_P(Slopes, BresenhamLine,
                         ::testing::Values(Slope{{2, 3}, {30, 10}}, Slope{{30, 10}, {2, 3}}, Slope{{5, 2}, {12, 35}},
                                           Slope{{12, 35}, {5, 2}}, Slope{{0, 0}, {20, 20}},
                                           Slope{{20, 5}, {3, 30}}));

TEST(Polyline, WidePenDrawsASquareDotAtEachPoint) {
    Canvas canvas(20, 20);
    Pen* pen = createSolidPen(3, rgb(255, 255, 255));
    selectPen(canvas.dc, pen);
    const Point points[] = {{5, 5}, {10, 5}};
    polyline(canvas.dc, points, 2);
    // The dots are centred on x = 5 to 9 and reach one pixel each way, so the ink spans columns 4
    // to 10 and rows 4 to 6. The end point gets no dot, or column 11 would be inked too.
    EXPECT_EQ(gfxtest::inkBounds(canvas.bitmap, 0), (Rect{4, 4, 11, 7}));
    selectPen(canvas.dc, nullptr);
    deletePen(pen);
}

}  // namespace
