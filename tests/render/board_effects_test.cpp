// Board effects on a context and their arithmetic: selection frame, swap frames, wipe directions and phases.
#include <set>

#include <gtest/gtest.h>

#include "render/board_effects.h"
#include "render_fixture.h"

namespace render_test {
namespace {

// Pins down the board effects by exact pixels and frame numbers. The selection frame is drawn on a
// real canvas and its pixels are counted, while swaps and wipes are checked as plain arithmetic
// without drawing. Swap tests compare lists of bubble positions, one entry a frame. Wipe tests
// first turn two random draws into directions, then count t down from WipeFirstT to WipeLastT and
// ask for each cell which animation frame it shows, a negative answer meaning that it is not
// drawn.
constexpr std::uint16_t Yellow565 = plat::toRgb565(0x00FFFF);

struct FrameCase {
    std::int32_t col;
    std::int32_t row;
};

class SelectionFrame : public DrawingTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(SelectionFrame, IsTheOutermostRingOfTheCellsSquare) {
    game->selCol = GetParam().col;
    game->selRow = GetParam().row;
    // Cells are 24 pixels square: cell (3, 5) starts at (72, 120) and its last pixel is (95, 143).
    const std::int32_t x0 = GetParam().col * 24, y0 = GetParam().row * 24;
    game->drawSelectionFrame(canvas.dc());
    // The four corners, then one point along the top edge and one along the left.
    for (const auto& [x, y] : {std::pair{x0, y0}, std::pair{x0 + 23, y0}, std::pair{x0 + 23, y0 + 23},
                              std::pair{x0, y0 + 23}, std::pair{x0 + 12, y0}, std::pair{x0, y0 + 12}}) {
        EXPECT_EQ(canvas.at(x, y), Yellow565) << x << "," << y;
    }
    EXPECT_EQ(canvas.touched({x0 + 1, y0 + 1, x0 + 23, y0 + 23}), 0);
    // A ring one pixel wide has 24 + 24 + 22 + 22 = 92 pixels, each corner counted once. Counting
    // over the whole area also shows that nothing outside the cell was drawn.
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 4 * 23);
    // The context's pen is given back.
    EXPECT_EQ(canvas.dc()->pen, nullptr);
}

// The first and last cells put the frame against the board's edges, where a ring drawn one pixel
// too far out would leave the board.
INSTANTIATE_TEST_SUITE_P(Cells, SelectionFrame, ::testing::Values(FrameCase{0, 0}, FrameCase{3, 5}, FrameCase{9, 9}));

TEST(SwapFrames, AHorizontalSwapKeptMovesEachBubbleOnePixelAFrame) {
    const std::vector<SwapFrame> frames = swapFrames(2, 3, 5, 4, 5);
    // A move of 24 pixels takes 25 frames because the starting position is a frame too. At k = 10
    // the bubbles stand at x = 82 and x = 86.
    ASSERT_EQ(frames.size(), 25u);
    for (std::int32_t k = 0; k < 25; ++k) {
        EXPECT_EQ(frames[static_cast<std::size_t>(k)], (SwapFrame{{72 + k, 120}, {96 - k, 120}, true})) << k;
    }
    // The last frame stands each bubble on the other's square.
    EXPECT_EQ(frames.back().a, (plat::Point{96, 120}));
    EXPECT_EQ(frames.back().b, (plat::Point{72, 120}));
}

TEST(SwapFrames, APlayedBackSwapReturnsFromOnePixelPastTheExchange) {
    const std::vector<SwapFrame> frames = swapFrames(1, 3, 5, 4, 5);
    // 25 frames out, with offsets 0 to 24, and 26 back, with offsets 25 to 0.
    ASSERT_EQ(frames.size(), 51u);
    EXPECT_EQ(frames[24], (SwapFrame{{96, 120}, {72, 120}, true}));
    EXPECT_EQ(frames[25], (SwapFrame{{97, 120}, {71, 120}, false}));  // now A is drawn over B
    for (std::size_t i = 25; i < 51; ++i) {
        // Turns the index into the offset still left: frame 30 gives m = 20, so A stands at x = 92
        // and B at 76.
        const std::int32_t m = 25 - static_cast<std::int32_t>(i - 25);
        EXPECT_EQ(frames[i], (SwapFrame{{72 + m, 120}, {96 - m, 120}, false})) << i;
    }
    EXPECT_EQ(frames.back(), (SwapFrame{{72, 120}, {96, 120}, false}));
}

TEST(SwapFrames, VerticalSwapMovesAlongTheColumn) {
    // The tapped cell (2, 3) below the selected (2, 2).
    const std::vector<SwapFrame> frames = swapFrames(2, 2, 3, 2, 2);
    ASSERT_EQ(frames.size(), 25u);
    EXPECT_EQ(frames[0], (SwapFrame{{48, 72}, {48, 48}, true}));
    // Ten pixels in, the tapped bubble has risen from 72 to 62 and the selected one has sunk from
    // 48 to 58.
    EXPECT_EQ(frames[10], (SwapFrame{{48, 62}, {48, 58}, true}));
    EXPECT_EQ(frames[24], (SwapFrame{{48, 48}, {48, 72}, true}));
}

TEST(SwapFrames, NothingForAnIllegalSwapOrCellsThatAreNotNeighbours) {
    // In order: a result of 0, cells two columns apart, diagonal cells, and a cell paired with
    // itself.
    EXPECT_TRUE(swapFrames(0, 3, 5, 4, 5).empty());
    EXPECT_TRUE(swapFrames(2, 3, 5, 5, 5).empty());
    EXPECT_TRUE(swapFrames(2, 3, 5, 4, 6).empty());
    EXPECT_TRUE(swapFrames(1, 3, 5, 3, 5).empty());
}

struct DirectionCase {
    std::int32_t draw;
    std::int32_t direction;
};

class WipeDirection : public ::testing::TestWithParam<DirectionCase> {};

TEST_P(WipeDirection, ThirdsOfTheGeneratorsRange) {
    // Paired with a draw giving +1, so that the both-0 rule never applies.
    EXPECT_EQ(wipeDirections(GetParam().draw, 32767).x, GetParam().direction);
    // The same draw in the other place, so both axes must divide the range alike.
    EXPECT_EQ(wipeDirections(32767, GetParam().draw).y, GetParam().direction);
}

// The values sit on both sides of each border: up to 10923 gives -1, 10924 to 21845 gives 0, and
// from 21846 on gives 1.
INSTANTIATE_TEST_SUITE_P(Draws, WipeDirection,
                         ::testing::Values(DirectionCase{0, -1}, DirectionCase{10923, -1}, DirectionCase{10924, 0},
                                           DirectionCase{21845, 0}, DirectionCase{21846, 1},
                                           DirectionCase{32767, 1}));

TEST(WipeDirection, BothStillBecomeTheDiagonalFromTheTopLeft) {
    // Both draws fall in the middle third, which alone would give (0, 0), a wipe without a
    // direction.
    EXPECT_EQ(wipeDirections(15000, 20000), (WipeDirections{1, 1}));
}

// The frames t at which the wave draws cell (col, row).
std::vector<std::int32_t> framesDrawing(WipeDirections dirs, std::int32_t col, std::int32_t row) {
    std::vector<std::int32_t> ts;
    for (std::int32_t t = WipeFirstT; t >= WipeLastT; --t) {
        // Frame 0 counts as drawn; only negative values mean that the cell is skipped.
        if (wipeFrame(dirs, t, col, row) >= 0) {
            ts.push_back(t);
        }
    }
    return ts;
}

// Both ends are included, so countDown(10, 0) has eleven entries; it is empty when from is below
// to.
std::vector<std::int32_t> countDown(std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> ts;
    for (std::int32_t t = from; t >= to; --t) {
        ts.push_back(t);
    }
    return ts;
}

struct PhaseCase {
    WipeDirections dirs;
    std::int32_t col;
    std::int32_t row;
    std::int32_t firstT;  // drawn on t = firstT down to firstT - 10
};

class WipePhase : public ::testing::TestWithParam<PhaseCase> {};

TEST_P(WipePhase, EachCellIsDrawnOnElevenSuccessiveFrames) {
    const PhaseCase c = GetParam();
    // Comparing the whole lists catches a gap or an extra frame as well as a wrong start.
    EXPECT_EQ(framesDrawing(c.dirs, c.col, c.row), countDown(c.firstT, c.firstT - 10));
}

// The starts fit 10 less the cell's distance from the edge where the sweep begins, added up over
// the moving axes. With {-1, 1}, cell (0, 9) is 9 columns and 9 rows away, so it starts at 10 - 18
// = -8; with {0, 1}, cell (7, 9) counts only its rows and starts at 1.
INSTANTIATE_TEST_SUITE_P(Sweeps, WipePhase,
                         ::testing::Values(PhaseCase{{1, 1}, 0, 0, 10}, PhaseCase{{1, 1}, 9, 9, -8},
                                           PhaseCase{{-1, -1}, 9, 9, 10}, PhaseCase{{-1, -1}, 0, 0, -8},
                                           PhaseCase{{0, 1}, 4, 0, 10}, PhaseCase{{0, 1}, 7, 9, 1},
                                           PhaseCase{{1, 0}, 9, 3, 1}, PhaseCase{{-1, 0}, 9, 5, 10},
                                           PhaseCase{{0, -1}, 2, 9, 10}, PhaseCase{{0, -1}, 2, 0, 1},
                                           PhaseCase{{1, -1}, 0, 9, 10}, PhaseCase{{-1, 1}, 0, 9, -8}));

TEST(WipePhase, ACellSquashesAndIsLeftAtRest) {
    std::vector<std::int32_t> shown;
    for (std::int32_t t = WipeFirstT; t >= WipeLastT; --t) {
        const std::int32_t frame = wipeFrame({1, 1}, t, 2, 3);
        if (frame >= 0) {
            shown.push_back(frame);
        }
    }
    // The frame climbs to 5 and returns to 0, so the last picture drawn is the same as the first.
    EXPECT_EQ(shown, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0}));
}

TEST(WipePhase, AStraightSweepDrawsAWholeRowAtOnce) {
    for (std::int32_t t = WipeFirstT; t >= WipeLastT; --t) {
        std::set<std::int32_t> rowsDrawn;
        for (std::int32_t row = 0; row < 10; ++row) {
            std::set<std::int32_t> frames;
            for (std::int32_t col = 0; col < 10; ++col) {
                frames.insert(wipeFrame({0, 1}, t, col, row));
            }
            // Stops the test here because the check below reads a single value as standing for the
            // whole row.
            ASSERT_EQ(frames.size(), 1u) << "row " << row << " at t " << t;
            if (*frames.begin() >= 0) {
                rowsDrawn.insert(row);
            }
        }
        // Row 9 is the last to start, at t = 1, and is drawn for eleven frames, so drawing ends
        // after t = -9.
        EXPECT_EQ(!rowsDrawn.empty(), t >= -9) << t;
    }
}

TEST(WipePhase, TheLastTenFramesDrawNothingWhateverTheDirections) {
    for (std::int32_t dx = -1; dx <= 1; ++dx) {
        for (std::int32_t dy = -1; dy <= 1; ++dy) {
            // wipeDirections() turns this pair into (1, 1), so the wave is not asked about it.
            if (dx == 0 && dy == 0) {
                continue;
            }
            bool lastDrawn = false;
            // On a diagonal sweep the farthest cell starts at -8 and is last drawn at -18, so -19
            // is the first frame with nothing left to draw.
            for (std::int32_t t = -19; t >= WipeLastT; --t) {
                for (std::int32_t col = 0; col < 10; ++col) {
                    for (std::int32_t row = 0; row < 10; ++row) {
                        // Once set, the flag stays set, so a single drawn cell anywhere in these
                        // frames fails the direction.
                        lastDrawn = lastDrawn || wipeFrame({dx, dy}, t, col, row) >= 0;
                    }
                }
            }
            EXPECT_FALSE(lastDrawn) << dx << "," << dy;
            // And every cell is drawn at some point.
            for (std::int32_t col = 0; col < 10; ++col) {
                for (std::int32_t row = 0; row < 10; ++row) {
                    EXPECT_EQ(framesDrawing({dx, dy}, col, row).size(), 11u);
                }
            }
        }
    }
}

}  // namespace
}  // namespace render_test
