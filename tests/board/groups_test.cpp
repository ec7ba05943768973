// What a tap pops, the group probes of the searches, the removal of popped cells and the points of a pop.
#include <gtest/gtest.h>

#include "board/board_text.h"
#include "board/scoring.h"
#include "board_test_support.h"

namespace {

struct SelectCase {
    const char* name;
    // 0 selects the classic rules, where two equal neighbours pop, and 1 the extreme rules, where
    // a group needs three.
    uint8_t extreme;
    const char* before;
    int32_t col;
    int32_t row;
    int32_t popped;
    const char* after;  // nullptr: the board must be unchanged
};

// Google Test builds a new fixture object for each case, so a tap never meets marks left by the
// case before.
class SelectAtTest : public ::testing::TestWithParam<SelectCase>, public BoardHolder {};

TEST_P(SelectAtTest, MarksWhatATapPops) {
    const SelectCase& c = GetParam();
    board.extreme = c.extreme;
    loadPicture(board, c.before);
    EXPECT_EQ(board.selectAt(c.col, c.row), c.popped);
    // The pictures are indented and the text of formatBoard is not, so canonicalPicture brings the
    // expected one into the same form. Marks are part of the text, so a mark too many or too few
    // fails here as well.
    EXPECT_EQ(formatBoard(board), canonicalPicture(c.after != nullptr ? c.after : c.before));
}

constexpr const char* PairAndLone = R"(
    0 0 . . . . . . . 3
    . . . . . . . . . .
    . . . . 2 . . . . .
    . . . . . 2 . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .)";

constexpr const char* PairMarked = R"(
    0' 0' . . . . . . . 3
    . . . . . . . . . .
    . . . . 2 . . . . .
    . . . . . 2 . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .)";

// The two blacks touch and have equal values, yet a tap on one pops nothing: black does not form a
// group.
constexpr const char* BlackPair = R"(
    B B 1 . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .)";

constexpr const char* Bombs = R"(
    * 1 2 3 4 * 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 B 0 1 2 3
    0 1 2 3 4 * 1 2 3 4
    1 2 3 4 0 1 * 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)";

// The square around a bomb reaches one cell each way and is cut off at the edge of the board. At
// column 0, row 0 that leaves columns 0 and 1 of rows 0 and 1, so 4 cells.
constexpr const char* BombCorner = R"(
    *' 1' 2 3 4 * 0 1 2 3
    1' 2' 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 B 0 1 2 3
    0 1 2 3 4 * 1 2 3 4
    1 2 3 4 0 1 * 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)";

constexpr const char* BombEdge = R"(
    * 1 2 3 4' *' 0' 1 2 3
    1 2 3 4 0' 1' 2' 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 B 0 1 2 3
    0 1 2 3 4 * 1 2 3 4
    1 2 3 4 0 1 * 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)";

// The black bubble and the second bomb inside the square go too; the second bomb adds no square of its own.
constexpr const char* BombInterior = R"(
    * 1 2 3 4 * 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3' B' 0' 1 2 3
    0 1 2 3 4' *' 1' 2 3 4
    1 2 3 4 0' 1' *' 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)";

// The arms of each shape meet through one row alone. From the top of the left arm of the 1s the
// flood must go down, across and up again: 3 + 1 + 3 = 7 cells. A search that never turns back
// upwards would miss the top of the other arm.
constexpr const char* UShape = R"(
    1 . 1 . . . . . . .
    1 . 1 . . . . . . .
    1 1 1 . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . 4 4 4
    . . . . . . . 4 . 4
    . . . . . . . 4 . 4
    . . . . . . . . . .
    . . . . . . . . . .)";

constexpr const char* UShapeMarked = R"(
    1' . 1' . . . . . . .
    1' . 1' . . . . . . .
    1' 1' 1' . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . 4 4 4
    . . . . . . . 4 . 4
    . . . . . . . 4 . 4
    . . . . . . . . . .
    . . . . . . . . . .)";

constexpr const char* ArchMarked = R"(
    1 . 1 . . . . . . .
    1 . 1 . . . . . . .
    1 1 1 . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . 4' 4' 4'
    . . . . . . . 4' . 4'
    . . . . . . . 4' . 4'
    . . . . . . . . . .
    . . . . . . . . . .)";

constexpr const char* Diagonal = R"(
    2 . . . . . . . . .
    . 2 . . . . . . . .
    . . 2 . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .)";

constexpr const char* Corner3 = R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . 3 B
    . . . . . . . 0 3 3)";

constexpr const char* Corner3Marked = R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . 3' B
    . . . . . . . 0 3' 3')";

// A count of 0 goes with an unchanged board, whether the tap hits an empty cell, black, a place
// off the board or a group too small for the rules. The same pair gives 2 in classic and 0 in
// extreme. A bomb counts the cells of its square: 2 * 2 in the corner, 3 * 2 on the top edge, 3 *
// 3 inside.
INSTANTIATE_TEST_SUITE_P(
    Taps, SelectAtTest,
    ::testing::Values(SelectCase{"EmptyCell", 0, PairAndLone, 2, 0, 0, nullptr},
                      SelectCase{"LeftOfTheBoard", 0, PairAndLone, -1, 0, 0, nullptr},
                      SelectCase{"RightOfTheBoard", 0, PairAndLone, 10, 0, 0, nullptr},
                      SelectCase{"BelowTheBoard", 0, PairAndLone, 0, 10, 0, nullptr},
                      SelectCase{"BlackBubble", 1, BlackPair, 0, 0, 0, nullptr},
                      SelectCase{"PairInClassic", 0, PairAndLone, 1, 0, 2, PairMarked},
                      SelectCase{"PairInExtreme", 1, PairAndLone, 0, 0, 0, nullptr},
                      SelectCase{"LoneInClassic", 0, PairAndLone, 9, 0, 0, nullptr},
                      SelectCase{"LoneInExtreme", 1, PairAndLone, 9, 0, 0, nullptr},
                      SelectCase{"DiagonalNeighboursAreNotAGroup", 0, Diagonal, 1, 1, 0, nullptr},
                      SelectCase{"UFromTheTopOfItsLeftArm", 0, UShape, 0, 0, 7, UShapeMarked},
                      SelectCase{"UFromTheTopOfItsRightArm", 1, UShape, 2, 0, 7, UShapeMarked},
                      SelectCase{"ArchFromTheFootOfItsRightArm", 0, UShape, 9, 7, 7, ArchMarked},
                      SelectCase{"GroupOfThreeInTheCornerExtreme", 1, Corner3, 9, 9, 3, Corner3Marked},
                      SelectCase{"BombInTheCorner", 1, Bombs, 0, 0, 4, BombCorner},
                      SelectCase{"BombOnTheTopEdge", 1, Bombs, 5, 0, 6, BombEdge},
                      SelectCase{"BombInside", 1, Bombs, 5, 5, 9, BombInterior}),
    CaseName());

class GroupProbeTest : public ::testing::Test, public BoardHolder {};

// For a pair selectAt returns 2 in classic, but takeGroupCount reports 0 under both rule sets,
// because it looks for groups of three. Clearing the marks matters as much as the count: a mark
// left behind would be counted with the next flood.
TEST_F(GroupProbeTest, TakeGroupCountOfAPairIsZeroInBothRuleSetsAndClearsTheMarks) {
    for (uint8_t extreme : {uint8_t{0}, uint8_t{1}}) {
        board.extreme = extreme;
        loadPicture(board, PairAndLone);
        board.floodMark(0, 0, 0);
        // Without these two checks a floodMark that did nothing would pass as well, since the
        // board would be just as free of marks afterwards.
        EXPECT_TRUE(board.isMarked(0, 0));
        EXPECT_TRUE(board.isMarked(1, 0));
        EXPECT_EQ(board.takeGroupCount(), 0);
        EXPECT_EQ(formatBoard(board), canonicalPicture(PairAndLone));
    }
}

TEST_F(GroupProbeTest, TakeGroupCountOfThreeReportsThemAndClearsTheMarks) {
    loadPicture(board, Corner3);
    board.extreme = 0;
    // The marks go although the group is large enough; countGroup would leave them in place for
    // the pop.
    board.floodMark(8, 8, 3);
    EXPECT_EQ(board.takeGroupCount(), 3);
    EXPECT_EQ(formatBoard(board), canonicalPicture(Corner3));
}

TEST_F(GroupProbeTest, FloodMarkOffTheBoardMarksNothing) {
    loadPicture(board, PairAndLone);
    board.floodMark(-1, 0, 0);
    // Counted column by column, as groupSizes numbers the cells, row 10 of column 0 would be cell
    // 10, which is column 1, row 0 and holds a 0. Without a range check the flood could start
    // there.
    board.floodMark(0, 10, 0);
    EXPECT_EQ(formatBoard(board), canonicalPicture(PairAndLone));
}

// countGroup counts every mark on the board, not only those of the last flood.
struct CountCase {
    const char* name;
    uint8_t extreme;
    const char* marked;
    int32_t result;
    bool marksStay;
};

class CountGroupTest : public ::testing::TestWithParam<CountCase>, public BoardHolder {};

TEST_P(CountGroupTest, KeepsMarksOnlyWhenTheRuleSetMayPopThem) {
    const CountCase& c = GetParam();
    board.extreme = c.extreme;
    std::string picture = std::string(c.marked) + "\n";
    for (int i = 0; i < 9; ++i) {
        picture += ". . . . . . . . . .\n";
    }
    loadPicture(board, picture);
    EXPECT_EQ(board.countGroup(), c.result);
    std::string unmarked = picture;
    // Dropping the apostrophes removes the group marks and keeps the values, which is what the
    // board must show when the count is too small.
    std::erase(unmarked, '\'');
    EXPECT_EQ(formatBoard(board), canonicalPicture(c.marksStay ? picture : unmarked));
}

// The marked cells need not touch or share a colour: a 1 and a 2 at opposite ends of the row count
// as two. Two marks are enough in classic. Extreme needs three, and below that the result is 0 and
// the marks are gone.
INSTANTIATE_TEST_SUITE_P(
    Counts, CountGroupTest,
    ::testing::Values(CountCase{"NoneClassic", 0, ". . . . . . . . . .", 0, false},
                      CountCase{"OneClassic", 0, "1' . . . . . . . . .", 0, false},
                      CountCase{"TwoApartClassic", 0, "1' . . . . . . . . 2'", 2, true},
                      CountCase{"TwoExtreme", 1, "1' 1' . . . . . . . .", 0, false},
                      CountCase{"ThreeApartExtreme", 1, "1' . . 2' . . . . . 3'", 3, true},
                      CountCase{"ThreeClassic", 0, "1' 1' 1' . . . . . . .", 3, true}),
    CaseName());

TEST(RemoveMarkedTest, MarkedCellsLeaveAndTheCellsAboveDropWithTheirMarks) {
    // Column 0: rows 3 and 4 popped. Column 3: rows 0, 5 and 9, and the mover keeps its mark.
    // Column 5: empty cells drop like bubbles. Column 7: the whole column. Column 9: nothing marked.
    BoardHolder h;
    loadPicture(h.board, R"(
        0 . . 0' . . . 1' . 0
        1 . . 1 . 1 . 1' . 1
        2 . . 2^ . . . 1' . 2
        3' . . 3 . 2' . 1' . 3
        4' . . 4 . 3 . 1' . 4
        0 . . 0' . 3 . 1' . 0
        1 . . 1 . 3 . 1' . 1
        2 . . 2 . 3 . 1' . 2
        3 . . 3 . 3 . 1' . 3
        4 . . 4' . 3 . 1' . 4)");
    // Each column falls on its own. In column 3 the seven cells that are left take rows 3 to 9 in
    // their old order, so the mover drops from row 2 to row 4, one row for each popped cell below
    // it. In column 0 the cells of rows 0 to 2 drop by two, and rows 5 to 9 stay where they are.
    h.board.removeMarked();
    EXPECT_EQ(formatBoard(h.board), canonicalPicture(R"(
        . . . . . . . . . 0
        . . . . . . . . . 1
        0 . . . . 1 . . . 2
        1 . . 1 . . . . . 3
        2 . . 2^ . 3 . . . 4
        0 . . 3 . 3 . . . 0
        1 . . 4 . 3 . . . 1
        2 . . 1 . 3 . . . 2
        3 . . 2 . 3 . . . 3
        4 . . 3 . 3 . . . 4)"));
}

TEST(RemoveMarkedTest, NothingMarkedChangesNothing) {
    BoardHolder h;
    h.random.seed(9);
    h.board.fillFromCurrentState(5);
    // The mover has a mark too, but it is not a group mark and must not make the cell leave.
    h.board.cell(4, 4).marks = MarkMove;
    const std::string before = formatBoard(h.board);
    h.board.removeMarked();
    EXPECT_EQ(formatBoard(h.board), before);
}

struct PointsCase {
    int32_t n;
    bool extreme;
    int32_t points;
};

class PopPointsTest : public ::testing::TestWithParam<PointsCase> {};

TEST_P(PopPointsTest, ScoresAboutTheSquareOfThePop) {
    EXPECT_EQ(popPoints(GetParam().n, GetParam().extreme), GetParam().points);
}

// The expected points are n * (n - 1) in classic and n * (n - 2) in extreme: a pop of 10 gives 10
// * 9 = 90 or 10 * 8 = 80.
INSTANTIATE_TEST_SUITE_P(Pops, PopPointsTest,
                         ::testing::Values(PointsCase{2, false, 2}, PointsCase{3, false, 6}, PointsCase{4, false, 12},
                                           PointsCase{5, false, 20}, PointsCase{10, false, 90},
                                           PointsCase{100, false, 9900}, PointsCase{3, true, 3},
                                           PointsCase{4, true, 8}, PointsCase{5, true, 15}, PointsCase{10, true, 80},
                                           PointsCase{6, true, 24}, PointsCase{9, true, 63},
                                           PointsCase{100, true, 9800}));

}  // namespace
