// Drawing one cell from its record: the sprite, and the black fills around moving and empty cells.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace render_test {
namespace {

constexpr std::uint16_t Black = 0;

class CellDrawing : public DrawingTest {
protected:
    CellDrawing() {
        for (std::int32_t col = 0; col < 10; ++col) {
            for (std::int32_t row = 0; row < 10; ++row) {
                game->board.setCell(col, row, 1);
            }
        }
    }
    CellAnim& anim(std::int32_t col, std::int32_t row) { return game->animAt(col, row); }
    // True when the 24 rows of the sprite of value v stand at (x, y) with `crop` rows cut from the top.
    bool spriteAt(std::int32_t value, std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t crop) {
        for (std::int32_t row = crop; row < 24; ++row) {
            if (!canvas.all({x, y + row, x + 24, y + row + 1}, stripPixel(value, frame * 24 + row))) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(CellDrawing, EmptyCellAtRestIsAFullBlackSquare) {
    game->board.setCell(3, 4, CellEmpty);
    game->drawCell(canvas.dc(), 3, 4);
    EXPECT_TRUE(canvas.all({72, 96, 96, 120}, Black));
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 24 * 24);
}

TEST_F(CellDrawing, EmptyCellBeingFallenIntoKeepsTheRowsTheBubbleCovers) {
    game->board.setCell(3, 4, CellEmpty);
    anim(3, 4).crop = 4;
    game->drawCell(canvas.dc(), 3, 4);
    EXPECT_EQ(canvas.touched({72, 96, 96, 100}), 0);
    EXPECT_TRUE(canvas.all({72, 100, 96, 120}, Black));
}

TEST_F(CellDrawing, RestingBubbleIsOneSpriteCopy) {
    game->board.setCell(4, 6, 3);
    game->drawCell(canvas.dc(), 4, 6);
    EXPECT_TRUE(spriteAt(3, 96, 144, 0, 0));
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 24 * 24);
}

struct SlideCase {
    std::int32_t col;
    bool rightEmpty;
    std::int32_t filledColumns;  // black columns right of the sprite
};

class ClassicSlide : public CellDrawing, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(ClassicSlide, ClearsTheStripLeftBehindOnlyWhenNothingComesFromTheRight) {
    const SlideCase c = GetParam();
    const std::int32_t homeX = c.col * 24;
    game->board.setCell(c.col, 2, 0);
    if (c.rightEmpty && c.col < 9) {
        game->board.setCell(c.col + 1, 2, CellEmpty);
    }
    anim(c.col, 2).x = homeX - 8;
    game->drawCell(canvas.dc(), c.col, 2);

    EXPECT_TRUE(spriteAt(0, homeX - 8, 48, 0, 0));
    if (c.filledColumns > 0) {
        EXPECT_TRUE(canvas.all({homeX + 16, 48, homeX + 24, 72}, Black));
    }
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 24 * 24 + 24 * c.filledColumns);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClassicSlide,
                         ::testing::Values(SlideCase{3, true, 8}, SlideCase{3, false, 0},
                                           SlideCase{9, false, 8}));  // column 9 has nothing to its right

struct FallCase {
    std::int32_t row;
    bool aboveEmpty;
    std::int32_t frame;
    std::int32_t crop;
    std::int32_t sunk;       // pixels below home
    std::int32_t blackRows;  // rows of the home square above the visible sprite that are filled
};

class Falling : public CellDrawing, public ::testing::WithParamInterface<FallCase> {};

TEST_P(Falling, FillsTheHomeSquareAboveTheVisibleSpriteOnlyUnderAnEmptyCell) {
    const FallCase c = GetParam();
    const std::int32_t homeY = c.row * 24;
    game->board.setCell(5, c.row, 2);
    if (c.aboveEmpty && c.row > 0) {
        game->board.setCell(5, c.row - 1, CellEmpty);
    }
    anim(5, c.row) = {c.frame, 120, homeY + c.sunk, 0, c.crop};
    game->drawCell(canvas.dc(), 5, c.row);

    EXPECT_TRUE(spriteAt(2, 120, homeY + c.sunk, c.frame, c.crop));
    if (c.blackRows > 0) {
        EXPECT_TRUE(canvas.all({120, homeY, 144, homeY + c.blackRows}, Black));
    }
    const std::int32_t visibleRows = 24 - c.crop;
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 24 * (visibleRows + c.blackRows));
}

INSTANTIATE_TEST_SUITE_P(Cases, Falling,
                         ::testing::Values(FallCase{3, true, 0, 0, 8, 8},     // an Extreme fall, 8 pixels down
                                           FallCase{3, false, 0, 0, 8, 0},    // the bubble above paints there
                                           FallCase{0, false, 0, 0, 4, 4},    // row 0 has nothing above it
                                           FallCase{9, true, 6, 3, 0, 0},     // popping at home: crop only
                                           FallCase{9, true, 6, 3, 3, 6},     // popping and sunk: crop and sink
                                           FallCase{4, false, 6, 3, 3, 0}));  // a full cell above covers it

TEST_F(CellDrawing, OffTheBoardDrawsNothing) {
    for (const auto& [col, row] : {std::pair{-1, 0}, std::pair{0, -1}, std::pair{10, 0}, std::pair{0, 10}}) {
        game->drawCell(canvas.dc(), col, row);
    }
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 0);
}

TEST_F(CellDrawing, DirtyPassDrawsMarkedCellsAndClearsTheirMarks) {
    game->board.setCell(2, 3, 4);
    anim(2, 3).redraw = 1;
    anim(7, 1).redraw = 2;
    game->drawBoardFrame(canvas.dc());

    EXPECT_TRUE(spriteAt(4, 48, 72, 0, 0));
    EXPECT_TRUE(spriteAt(1, 168, 24, 0, 0));
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 2 * 24 * 24);
    for (const CellAnim& record : game->cellAnim) {
        EXPECT_EQ(record.redraw, 0);
    }
}

}  // namespace
}  // namespace render_test
