// Block copies and fills: clipping at every edge, contexts with an origin, black paint and overlapping copies.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/gfx.h"
#include "test_support.h"

using namespace plat;
using gfxtest::Canvas;

namespace {

// Draws through contexts with bitBlt, fillRect and fillBlack, then reads the bitmaps directly to
// see which pixels changed. Targets are mostly prefilled with this value, and the numbered sources
// stay far below it, so a pixel that was never written cannot pass for a copied one. Window
// contexts add an origin to the coordinates and restrict drawing to a clip given in surface
// coordinates.
constexpr std::uint16_t Untouched = 0xFFFF;

// A source whose every pixel is different, so a misplaced copy shows.
void fillNumbered(Bitmap& bitmap) {
    // Numbering starts at 1 so that no source pixel equals the 0 of a new bitmap.
    for (std::size_t i = 0; i < bitmap.pixels.size(); ++i) bitmap.pixels[i] = std::uint16_t(i + 1);
}

struct BlitCase {
    const char* name;
    std::int32_t x, y, w, h, sx, sy;
};

class BlitClipping : public ::testing::TestWithParam<BlitCase> {};

// Pixel by pixel: a destination pixel changes exactly when it lies in the copied block and its source pixel
// lies inside the source bitmap.
TEST_P(BlitClipping, CopiesOnlyWhatLiesInsideBothBitmaps) {
    const BlitCase c = GetParam();
    Canvas source(8, 6);
    fillNumbered(source.bitmap);
    Canvas target(10, 9, Untouched);
    // Success is expected even where nothing is copied, as with EntirelyOutside, ZeroWidth and
    // NegativeHeight.
    EXPECT_TRUE(bitBlt(target.dc, c.x, c.y, c.w, c.h, source.dc, c.sx, c.sy));
    for (std::int32_t y = 0; y < 9; ++y) {
        for (std::int32_t x = 0; x < 10; ++x) {
            // Runs the copy backwards, from destination to source. With x = -3 and sx = 0,
            // destination column 0 must show source column 3.
            const std::int32_t fromX = c.sx + x - c.x, fromY = c.sy + y - c.y;
            const bool inBlock = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
            const bool inSource = fromX >= 0 && fromX < 8 && fromY >= 0 && fromY < 6;
            const std::uint16_t expected = inBlock && inSource ? source.at(fromX, fromY) : Untouched;
            ASSERT_EQ(target.at(x, y), expected) << "pixel " << x << "," << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edges, BlitClipping,
    ::testing::Values(BlitCase{"Inside", 1, 2, 4, 3, 2, 1}, BlitCase{"NegativeDestination", -3, -2, 8, 6, 0, 0},
                      BlitCase{"BeyondRightAndBottom", 7, 6, 8, 6, 0, 0},
                      BlitCase{"NegativeSource", 2, 2, 6, 5, -2, -3},
                      BlitCase{"SourceBeyondItsEdges", 0, 0, 10, 9, 5, 4},
                      BlitCase{"LargerThanEverything", -50, -50, 500, 500, -50, -50},
                      BlitCase{"EntirelyOutside", 20, 20, 4, 4, 0, 0}, BlitCase{"SourceEntirelyOutside", 0, 0, 4, 4, 9, 0},
                      BlitCase{"ZeroWidth", 1, 1, 0, 4, 0, 0}, BlitCase{"NegativeHeight", 1, 1, 4, -4, 0, 0}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Blit, WindowContextWritesOnlyInsideItsClipAtItsOrigin) {
    Canvas source(30, 30);
    fillNumbered(source.bitmap);
    Bitmap surface(40, 40);
    std::fill(surface.pixels.begin(), surface.pixels.end(), Untouched);
    Dc window = gfxtest::windowDc(surface, {5, 10}, {5, 10, 25, 30});
    // With the origin at (5, 10) the block covers surface columns 2 to 31 and rows 7 to 36, so the
    // clip cuts it on all four sides. Surface pixel (5, 10) then shows source pixel (3, 3).
    EXPECT_TRUE(bitBlt(&window, -3, -3, 30, 30, source.dc, 0, 0));
    for (std::int32_t y = 0; y < 40; ++y) {
        for (std::int32_t x = 0; x < 40; ++x) {
            const bool inClip = window.clip.contains({x, y});
            const std::uint16_t expected = inClip ? source.at(x - 5 + 3, y - 10 + 3) : Untouched;
            ASSERT_EQ(surface.row(y)[x], expected) << "pixel " << x << "," << y;
        }
    }
}

TEST(Blit, SourceContextOriginShiftsWhatIsRead) {
    Bitmap backing(20, 20);
    fillNumbered(backing);
    Dc window = gfxtest::windowDc(backing, {4, 6}, {4, 6, 14, 16});
    Canvas target(5, 5, Untouched);
    EXPECT_TRUE(bitBlt(target.dc, 0, 0, 5, 5, &window, 8, 8));
    // (8, 8) of the window is (12, 14) of the surface; rows past the window's clip (surface row 16) are not read.
    EXPECT_EQ(target.at(0, 0), backing.row(14)[12]);
    EXPECT_EQ(target.at(1, 1), backing.row(15)[13]);
    EXPECT_EQ(target.at(0, 2), Untouched);
    // Column 2 would come from surface column 14, the exclusive right edge of the clip, so only a
    // 2 x 2 corner is copied.
    EXPECT_EQ(target.at(2, 0), Untouched);
}

TEST(Blit, BlacknessPaintsTheClippedBlockWithoutASource) {
    Canvas target(6, 6, Untouched);
    EXPECT_TRUE(bitBlt(target.dc, -2, 3, 5, 10, nullptr, 0, 0, Rop::Blackness));
    // Columns -2 to 2 are cut to 0 to 2 and rows 3 to 12 to 3 to 5, which leaves 3 x 3 = 9 pixels.
    EXPECT_EQ(gfxtest::inkBounds(target.bitmap, Untouched), (Rect{0, 3, 3, 6}));
    EXPECT_EQ(gfxtest::countPixels(target.bitmap, 0), 9);
}

TEST(Blit, SourceWithoutSurfaceCopiesNothing) {
    Canvas target(4, 4, Untouched);
    Dc* empty = createMemoryDc(nullptr);
    // A source without pixels is a failure, unlike a block that is clipped away completely, which
    // still reports success.
    EXPECT_FALSE(bitBlt(target.dc, 0, 0, 4, 4, empty, 0, 0));
    EXPECT_FALSE(bitBlt(target.dc, 0, 0, 4, 4, nullptr, 0, 0));
    EXPECT_EQ(gfxtest::countPixels(target.bitmap, Untouched), 16);
    deleteDc(empty);
}

struct Shift {
    std::int32_t dx, dy;
};
class OverlappingCopy : public ::testing::TestWithParam<Shift> {};

// Moving a block inside one bitmap must give what copying from an untouched duplicate gives.
TEST_P(OverlappingCopy, BehavesLikeCopyingFromADuplicate) {
    const Shift s = GetParam();
    Canvas canvas(12, 10);
    fillNumbered(canvas.bitmap);
    Canvas duplicate(12, 10);
    duplicate.bitmap.pixels = canvas.bitmap.pixels;
    Canvas expected(12, 10);
    expected.bitmap.pixels = canvas.bitmap.pixels;
    // A shift of {2, 3} puts the block on rows 5 to 10 of a bitmap whose last row is 9, so
    // clipping and overlap are tested together.
    bitBlt(expected.dc, 2 + s.dx, 2 + s.dy, 7, 6, duplicate.dc, 2, 2);
    bitBlt(canvas.dc, 2 + s.dx, 2 + s.dy, 7, 6, canvas.dc, 2, 2);
    EXPECT_EQ(canvas.bitmap.pixels, expected.bitmap.pixels);
}

// Both signs are needed on each axis: a copy that runs top to bottom would overwrite rows it has
// yet to read when the block moves down, and one that runs bottom to top fails when it moves up.
INSTANTIATE_TEST_SUITE_P(Directions, OverlappingCopy,
                         ::testing::Values(Shift{1, 0}, Shift{-1, 0}, Shift{0, 1}, Shift{0, -1}, Shift{2, 3},
                                           Shift{-2, -3}, Shift{3, -1}, Shift{-3, 2}));

TEST(Fill, FillsInContextCoordinatesCutAtTheClip) {
    Bitmap surface(20, 20);
    std::fill(surface.pixels.begin(), surface.pixels.end(), Untouched);
    Dc window = gfxtest::windowDc(surface, {2, 3}, {2, 3, 12, 13});
    // On the surface this is {-3, -2, 6, 43}; the clip leaves {2, 3, 6, 13}, which is 4 x 10 = 40
    // pixels.
    fillRect(&window, {-5, -5, 4, 40}, rgb(255, 0, 0));
    EXPECT_EQ(gfxtest::inkBounds(surface, Untouched), (Rect{2, 3, 6, 13}));
    EXPECT_EQ(gfxtest::countPixels(surface, toRgb565(rgb(255, 0, 0))), 40);
    // Becomes columns 10 to 101 of surface row 11, cut before column 12 by the clip.
    fillBlack(&window, {8, 8, 100, 9});
    EXPECT_EQ(surface.row(11)[11], 0);
    EXPECT_EQ(surface.row(11)[12], Untouched);
}

TEST(Blit, ExtremeCoordinatesAreCutWithoutOverflow) {
    constexpr std::int32_t Max = std::numeric_limits<std::int32_t>::max(), Min = std::numeric_limits<std::int32_t>::min();
    Canvas source(4, 4, 7);
    Bitmap surface(8, 8);
    Dc window = gfxtest::windowDc(surface, {2, 2}, {2, 2, 8, 8});
    // Adding the origin of 2 to Max, or the width to the position, would not fit in 32 bits.
    EXPECT_TRUE(bitBlt(&window, Max, Max, Max, Max, source.dc, 0, 0));
    EXPECT_TRUE(bitBlt(&window, Min, Min, Max, Max, source.dc, Min, Max));
    // A new bitmap is all 0, so 64 zero pixels mean that neither copy wrote anything.
    EXPECT_EQ(gfxtest::countPixels(surface, 0), 64);
    fillRect(&window, {Min, Min, Max, Max}, rgb(255, 255, 255));
    EXPECT_EQ(gfxtest::countPixels(surface, 0xFFFF), 36);
    // The 4 x 4 source lands at surface (0, 0), and only its lower right 2 x 2 pixels reach into
    // the clip that starts at (2, 2).
    EXPECT_TRUE(bitBlt(&window, -2, -2, Max, Max, source.dc, 0, 0));
    EXPECT_EQ(gfxtest::countPixels(surface, 7), 4);
}

}  // namespace
