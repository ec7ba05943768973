// The +N score popups: placement, the list's limits and ageing, their cell ranges and the off-screen popup pass.
#include <gtest/gtest.h>

#include "render/popups.h"
#include "render_fixture.h"

namespace render_test {
namespace {

struct PushCase {
    std::int32_t col;
    std::int32_t row;
    std::int32_t points;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
};

class PushPopup : public ::testing::TestWithParam<PushCase> {};

TEST_P(PushPopup, CentresTheTextOnTheTappedCellsLeftEdge) {
    const PushCase c = GetParam();
    Game game;
    game.selCol = c.col;
    game.selRow = c.row;
    game.pushPopup(c.points);
    ASSERT_EQ(game.popupCount, 1);
    const ScorePopup& popup = game.popups[0];
    EXPECT_EQ(popup.x, c.x);
    EXPECT_EQ(popup.y, c.y);
    EXPECT_EQ(popup.width, c.width);
    EXPECT_EQ(popup.points, c.points);
    EXPECT_EQ(popup.age, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PushPopup,
                         ::testing::Values(PushCase{0, 4, 2, -9, 96, 18},      // half of it left of the board
                                           PushCase{5, 2, 506, 102, 48, 36},   // 23 bubbles in Classic
                                           PushCase{9, 9, 56, 203, 216, 27}));

TEST(PopupList, AnEleventhPopupIsNotShown) {
    Game game;
    game.selCol = 1;
    game.selRow = 1;
    for (std::int32_t i = 0; i < 10; ++i) {
        game.pushPopup(10 + i);
    }
    game.pushPopup(99);
    EXPECT_EQ(game.popupCount, 10);
    EXPECT_EQ(game.popups[9].points, 19);
}

TEST(PopupList, RemovingKeepsTheOrderOfTheRest) {
    Game game;
    for (std::int32_t points : {2, 6, 12, 20}) {
        game.pushPopup(points);
    }
    game.removePopup(1);
    ASSERT_EQ(game.popupCount, 3);
    EXPECT_EQ(game.popups[0].points, 2);
    EXPECT_EQ(game.popups[1].points, 12);
    EXPECT_EQ(game.popups[2].points, 20);
}

TEST(PopupList, TheEntryMovingIntoARemovedPlaceIsNotAgedAgainInThatPass) {
    Game game;
    game.pushPopup(2);
    game.pushPopup(6);
    game.pushPopup(12);
    game.popups[0].age = 15;
    game.popups[1].age = 3;
    game.popups[2].age = 4;
    game.agePopups();
    ASSERT_EQ(game.popupCount, 2);
    EXPECT_EQ(game.popups[0].points, 6);
    EXPECT_EQ(game.popups[0].age, 3);  // moved into place 0 after it was aged: skipped
    EXPECT_EQ(game.popups[1].points, 12);
    EXPECT_EQ(game.popups[1].age, 5);
}

TEST(PopupList, APopupLivesSixteenAgeings) {
    Game game;
    game.pushPopup(30);
    for (std::int32_t i = 1; i <= 15; ++i) {
        game.agePopups();
        ASSERT_EQ(game.popupCount, 1) << "after " << i;
    }
    game.agePopups();
    EXPECT_EQ(game.popupCount, 0);
}

struct RangeCase {
    ScorePopup popup;
    PopupCellRange range;
};

class PopupRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PopupRange, ReachesOneCellBeyondTheTextClampedToTheBoard) {
    EXPECT_EQ(popupCellRange(GetParam().popup), GetParam().range);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PopupRange,
    ::testing::Values(RangeCase{{-9, 96, 2, 18, 1}, {0, 1, 2, 5}},       // text at x -9: first column clamped to 0
                      RangeCase{{203, 216, 56, 27, 0}, {7, 9, 8, 9}},    // bottom right: last column and row clamped
                      RangeCase{{102, 48, 506, 36, 0}, {3, 6, 1, 3}},
                      RangeCase{{40, 0, 2, 18, 14}, {0, 3, 0, 1}}));     // risen above the board's top

class PopupPass : public DrawingTest {
protected:
    PopupPass() {
        for (std::int32_t col = 0; col < 10; ++col) {
            for (std::int32_t row = 0; row < 10; ++row) {
                game->board.setCell(col, row, (col + row) % 5);
            }
        }
        // "+56" over cell (5, 4): x 107, 27 wide; at age 1 its top is at y 94.
        game->selCol = 5;
        game->selRow = 4;
        game->pushPopup(56);
    }
    // The board pixel of a resting cell at (x, y).
    std::uint16_t restingPixel(std::int32_t x, std::int32_t y) const {
        return stripPixel(game->board.cellAt(x / 24, y / 24), y % 24);
    }
};

TEST_F(PopupPass, DrawsTheTextOverTheCellsOfItsRangeOnly) {
    game->popups[0].age = 1;
    game->drawBoardFrame(canvas.dc());

    // "+", "5", "6" are glyphs 10, 4 and 5 of the plus set, 9 pixels apart from x 107, row 94.
    const std::int32_t glyphs[] = {10, 4, 5};
    for (std::int32_t i = 0; i < 3; ++i) {
        for (std::int32_t c = 0; c < 8; ++c) {
            EXPECT_EQ(canvas.at(107 + 9 * i + c, 94), glyphPixel(glyphs[i], c)) << i << "," << c;
            EXPECT_EQ(canvas.at(107 + 9 * i + c, 103), glyphPixel(glyphs[i], c));
        }
        EXPECT_EQ(canvas.at(107 + 9 * i + 8, 94), restingPixel(107 + 9 * i + 8, 94));  // the gap between glyphs
    }
    EXPECT_EQ(canvas.at(107, 93), restingPixel(107, 93));
    EXPECT_EQ(canvas.at(107, 104), restingPixel(107, 104));
    // Columns 3 to 6 and rows 2 to 5, and nothing else.
    EXPECT_EQ(canvas.touched({72, 48, 168, 144}), 96 * 96);
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 96 * 96);
}

TEST_F(PopupPass, TheDirtyPassNeverPaintsOverTheText) {
    game->popups[0].age = 1;
    game->markAllCellsDirty();
    game->drawBoardFrame(canvas.dc());
    EXPECT_EQ(canvas.at(116, 94), glyphPixel(4, 0));
    EXPECT_EQ(canvas.touched({0, 0, 240, 240}), 240 * 240);
    for (const CellAnim& record : game->cellAnim) {
        EXPECT_EQ(record.redraw, 0);
    }
}

TEST_F(PopupPass, AtAgeFifteenTheCellsAreDrawnWithoutText) {
    game->popups[0].age = 15;  // top at y 66
    game->drawBoardFrame(canvas.dc());
    for (std::int32_t x = 107; x < 134; ++x) {
        EXPECT_EQ(canvas.at(x, 66), restingPixel(x, 66));
    }
    EXPECT_GT(canvas.touched({0, 0, 240, 240}), 0);
}

TEST_F(PopupPass, CopiesTheStripASlidingBubbleLeftBehind) {
    // Cell (4, 3) has slid 8 pixels left and nothing is to its right: its copy is 32 wide.
    game->board.setCell(5, 3, CellEmpty);
    game->animAt(4, 3).x = 88;
    game->popups[0].age = 1;
    game->drawBoardFrame(canvas.dc());
    EXPECT_TRUE(canvas.all({112, 72, 120, 94}, 0));  // the text begins at row 94
    EXPECT_EQ(canvas.at(88, 72), stripPixel(game->board.cellAt(4, 3), 0));
}

TEST_F(PopupPass, CopiesTheHomeRowsAboveAFallingBubbleUnderAnEmptyCell) {
    game->board.setCell(4, 2, CellEmpty);
    game->animAt(4, 3).y = 80;
    game->animAt(4, 3).redraw = 0;
    game->popups[0].age = 1;
    game->drawBoardFrame(canvas.dc());
    EXPECT_TRUE(canvas.all({96, 72, 120, 80}, 0));
    EXPECT_EQ(canvas.at(96, 80), stripPixel(game->board.cellAt(4, 3), 0));
}

}  // namespace
}  // namespace render_test
