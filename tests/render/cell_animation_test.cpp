// The record updates of the pop, slide and fall animations and the returns to rest.
#include <gtest/gtest.h>

#include "render_fixture.h"

namespace render_test {
namespace {

class CellAnimation : public ::testing::Test {
protected:
    CellAnimation() {
        for (std::int32_t col = 0; col < 10; ++col) {
            for (std::int32_t row = 0; row < 10; ++row) {
                game.board.setCell(col, row, 1);
            }
        }
        game.resetCellAnims();
    }
    void mark(std::int32_t col, std::int32_t row, std::int32_t marks) { game.board.cell(col, row).marks = marks; }
    CellAnim& anim(std::int32_t col, std::int32_t row) { return game.animAt(col, row); }

    Game game;
};

TEST_F(CellAnimation, PoppingBubblesFlattenAndTheCellsAboveSink) {
    // Column 4: rows 9 and 7 pop, row 8 between them stays.
    mark(4, 9, MarkGroup);
    mark(4, 7, MarkGroup);
    for (std::int32_t tick = 1; tick <= 19; ++tick) {
        game.advancePopFrames();
        const std::int32_t crop = tick / 2;
        EXPECT_EQ(anim(4, 9).frame, tick);
        EXPECT_EQ(anim(4, 9).crop, crop);
        EXPECT_EQ(anim(4, 9).y, 216);
        EXPECT_EQ(anim(4, 8).y, 192 + crop);      // one popped bubble below
        EXPECT_EQ(anim(4, 7).y, 168 + crop);      // flattens into its square, sunk by the one below
        EXPECT_EQ(anim(4, 6).y, 144 + 2 * crop);  // two popped bubbles below
        EXPECT_EQ(anim(4, 0).y, 2 * crop);
        EXPECT_EQ(anim(4, 9).redraw, 1);
        // A cell stands still until a bubble below it has lost a row.
        EXPECT_EQ(anim(4, 8).redraw, crop != 0 ? 1 : 0);
    }
    // After 19 ticks: frame 19, 9 rows cut, 9 pixels lower for each popped bubble below.
    EXPECT_EQ(anim(4, 7).crop, 9);
    EXPECT_EQ(anim(4, 0).y, 18);
    // Other columns and x are never touched.
    EXPECT_EQ(anim(3, 0).y, 0);
    EXPECT_EQ(anim(3, 0).redraw, 0);
    EXPECT_EQ(anim(4, 0).x, 96);
}

TEST_F(CellAnimation, ClassicSlideMovesMoversFourPixelsOncePerStep) {
    mark(0, 5, MarkMove);  // column 0 never slides
    mark(3, 5, MarkMove);
    mark(6, 2, MarkMove);
    anim(6, 2).redraw = 2;  // already moved this tick
    EXPECT_TRUE(game.slideStepClassic());
    EXPECT_EQ(anim(3, 5).x, 68);
    EXPECT_EQ(anim(3, 5).redraw, 2);
    EXPECT_EQ(anim(6, 2).x, 144);
    EXPECT_EQ(anim(0, 5).x, 0);
    EXPECT_EQ(anim(0, 5).redraw, 0);

    // Until the drawing pass clears the mark, the cell is not moved again.
    EXPECT_FALSE(game.slideStepClassic());
    anim(3, 5).redraw = 0;
    anim(6, 2).redraw = 0;
    EXPECT_TRUE(game.slideStepClassic());
    EXPECT_EQ(anim(3, 5).x, 64);
    EXPECT_EQ(anim(6, 2).x, 140);
}

TEST_F(CellAnimation, NothingToSlideOrFallReportsNoMove) {
    EXPECT_FALSE(game.slideStepClassic());
    EXPECT_FALSE(game.fallStepExtreme());
}

TEST_F(CellAnimation, ExtremeFallTellsTheEmptyCellBelowHowFarTheBubbleHasEntered) {
    game.board.setCell(2, 6, CellEmpty);
    mark(2, 5, MarkMove);
    mark(2, 4, MarkMove);
    mark(7, 9, MarkMove);  // the bottom row never falls
    for (std::int32_t step = 1; step <= 6; ++step) {
        EXPECT_TRUE(game.fallStepExtreme());
        EXPECT_EQ(anim(2, 5).y, 120 + 4 * step);
        EXPECT_EQ(anim(2, 4).y, 96 + 4 * step);
        EXPECT_EQ(anim(2, 6).crop, 4 * step);
        EXPECT_EQ(anim(2, 5).crop, 0);  // full below row 4: nothing to tell
        anim(2, 5).redraw = 0;
        anim(2, 4).redraw = 0;
    }
    EXPECT_EQ(anim(7, 9).y, 216);
}

TEST_F(CellAnimation, MoveStepPutsEveryRecordHomeKeepingItsFrame) {
    game.board.setCell(2, 6, CellEmpty);
    mark(2, 5, MarkMove);
    anim(2, 5) = {3, 48, 144, 2, 5};
    game.applyMoveStep();
    EXPECT_EQ(game.board.cellAt(2, 6), 1);
    EXPECT_EQ(game.board.cellAt(2, 5), CellEmpty);
    const CellAnim& moved = anim(2, 5);
    EXPECT_EQ(moved.x, 48);
    EXPECT_EQ(moved.y, 120);
    EXPECT_EQ(moved.crop, 0);
    EXPECT_EQ(moved.redraw, 0);
    EXPECT_EQ(moved.frame, 3);
}

TEST_F(CellAnimation, SettleDoneRestsEveryRecordAndRepaintsIntoIdle) {
    game.state = StateSettling;
    game.stateTick = 5;
    anim(8, 8) = {4, 180, 200, 1, 7};
    game.settleDone();
    EXPECT_EQ(game.state, StateRepaint);
    EXPECT_EQ(game.nextState, StateIdle);
    EXPECT_EQ(game.stateTick, 0);
    const CellAnim& rest = anim(8, 8);
    EXPECT_EQ(rest.frame, 0);
    EXPECT_EQ(rest.x, 192);
    EXPECT_EQ(rest.y, 192);
    EXPECT_EQ(rest.crop, 0);
    EXPECT_EQ(rest.redraw, 1);  // the repaint tick marks every cell anyway
}

TEST_F(CellAnimation, MarkAllCellsDirty) {
    game.markAllCellsDirty();
    for (const CellAnim& record : game.cellAnim) {
        EXPECT_EQ(record.redraw, 1);
    }
}

}  // namespace
}  // namespace render_test
