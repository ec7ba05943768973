// Sprite strips: which strip rows one frame copy reads, and where it puts them.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace render_test {
namespace {

struct SpriteCase {
    std::int32_t frame;
    std::int32_t crop;
    std::int32_t firstStripRow;  // the strip row that lands on row y + crop
};

class SpriteDraw : public DrawingTest, public ::testing::WithParamInterface<SpriteCase> {};

TEST_P(SpriteDraw, CopiesTheFrameBelowTheCrop) {
    const SpriteCase c = GetParam();
    const std::int32_t x = 30, y = 40;
    game->sprites[2].draw(canvas.dc(), x, y, c.frame, c.crop);

    // The cropped rows above are left as they were.
    EXPECT_EQ(canvas.touched({x, y, x + 24, y + c.crop}), 0);
    for (std::int32_t row = c.crop; row < 24; ++row) {
        const std::uint16_t expected = stripPixel(2, c.firstStripRow + row - c.crop);
        EXPECT_TRUE(canvas.all({x, y + row, x + 24, y + row + 1}, expected)) << "row " << row;
    }
    // Nothing outside the 24 x 24 square.
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 24 * (24 - c.crop));
}

INSTANTIATE_TEST_SUITE_P(Frames, SpriteDraw,
                         ::testing::Values(SpriteCase{0, 0, 0},        // the whole resting bubble
                                           SpriteCase{0, 10, 10},      // the bottom 14 rows of frame 0
                                           SpriteCase{7, 3, 7 * 24 + 3},
                                           SpriteCase{19, 9, 465}));   // the strip's last 15 rows

TEST_F(DrawingTest, UnloadedSpriteDrawsNothing) {
    BubbleSprite empty;
    empty.draw(canvas.dc(), 0, 0, 0, 0);
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 0);
}

TEST_F(DrawingTest, SpriteHalfOffTheSurfaceIsClipped) {
    game->sprites[0].draw(canvas.dc(), -9, 230, 0, 0);
    EXPECT_EQ(canvas.at(0, 230), stripPixel(0, 0));
    EXPECT_EQ(canvas.at(14, 253), stripPixel(0, 23));
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 15 * 24);
}

}  // namespace
}  // namespace render_test
