// Settling after a pop: which bubbles move, how one step moves them, and what the refills put in.
#include <gtest/gtest.h>

#include <vector>

#include "board/board_text.h"
#include "board/settle_loop.h"
#include "board_test_support.h"

namespace {

// One call in a settling sequence and the board it must leave.
struct Step {
    // Mark calls markMovers and checks its result against moving; Move calls moveStep, which is
    // given no expected result, so the false written in Move entries is never compared.
    enum Op { Mark, Move } op;
    bool moving;  // the result of markMovers
    const char* picture;
};

// The steps run in turn on one board, so each picture is also the starting position of the next
// step. With extreme 0 the bubbles close up to the left along their rows; with 1 they fall down
// their columns.
struct SequenceCase {
    const char* name;
    uint8_t extreme;
    const char* start;
    std::vector<Step> steps;
};

class SettleSequenceTest : public ::testing::TestWithParam<SequenceCase>, public BoardHolder {};

TEST_P(SettleSequenceTest, EachCallLeavesTheExpectedBoard) {
    const SequenceCase& c = GetParam();
    board.extreme = c.extreme;
    loadPicture(board, c.start);
    // The expectations in this loop don't stop the test, so after a mismatch the later steps still
    // run on the wrong board. When several steps fail, read the lowest step number first.
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        if (step.op == Step::Mark) {
            EXPECT_EQ(board.markMovers(), step.moving) << "step " << i;
        } else {
            // A step moves the bubbles marked by an earlier call and the marks travel with them,
            // which is why the pictures after a Move still show ^. The next markMovers call clears
            // the mark of a bubble that has come to rest.
            board.moveStep();
        }
        // The raw strings begin with a line break and indent their rows, so the expected picture
        // goes through canonicalPicture before the two texts are compared. The text carries the ^
        // and ' marks too, so a wrong mark fails the step as surely as a wrong bubble.
        EXPECT_EQ(formatBoard(board), canonicalPicture(step.picture)) << "step " << i;
    }
}

// Row 0, columns 4 to 9: P . Q R . S with P = 0, Q = 2, R = 3, S = 4.
const SequenceCase ClassicRowCloses{"ClassicRowClosesUp", 0, R"(
    1 1 1 1 0 . 2 3 . 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)",
    {{Step::Mark, true, R"(
    1 1 1 1 0 . 2^ 3^ . 4^
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)"},
     {Step::Move, false, R"(
    1 1 1 1 0 2^ 3^ . 4^ .
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)"},
     {Step::Mark, true, R"(
    1 1 1 1 0 2 3 . 4^ .
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)"},
     {Step::Move, false, R"(
    1 1 1 1 0 2 3 4^ . .
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)"},
     {Step::Mark, false, R"(
    1 1 1 1 0 2 3 4 . .
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3)"}}};

// Column 2, rows 6 to 9: X . Y . with X = 4 and Y = B (black bubbles fall too); rows 0 to 5 empty.
const SequenceCase ExtremeColumnFalls{"ExtremeColumnFalls", 1, R"(
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 . 2 3 4 0 1 2 3
    0 1 . 3 4 0 1 2 3 4
    1 2 . 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 B 2 3 4 0 1 2 3
    0 1 . 3 4 0 1 2 3 4)",
    {{Step::Mark, true, R"(
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 . 2 3 4 0 1 2 3
    0 1 . 3 4 0 1 2 3 4
    1 2 . 4 0 1 2 3 4 0
    2 3 4^ 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 B^ 2 3 4 0 1 2 3
    0 1 . 3 4 0 1 2 3 4)"},
     {Step::Move, false, R"(
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 . 2 3 4 0 1 2 3
    0 1 . 3 4 0 1 2 3 4
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 4^ 1 2 3 4 0 1 2
    4 0 . 2 3 4 0 1 2 3
    0 1 B^ 3 4 0 1 2 3 4)"},
     {Step::Mark, true, R"(
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 . 2 3 4 0 1 2 3
    0 1 . 3 4 0 1 2 3 4
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 4^ 1 2 3 4 0 1 2
    4 0 . 2 3 4 0 1 2 3
    0 1 B 3 4 0 1 2 3 4)"},
     {Step::Move, false, R"(
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 . 2 3 4 0 1 2 3
    0 1 . 3 4 0 1 2 3 4
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 4^ 2 3 4 0 1 2 3
    0 1 B 3 4 0 1 2 3 4)"},
     {Step::Mark, false, R"(
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 . 2 3 4 0 1 2 3
    0 1 . 3 4 0 1 2 3 4
    1 2 . 4 0 1 2 3 4 0
    2 3 . 0 1 2 3 4 0 1
    3 4 . 1 2 3 4 0 1 2
    4 0 4 2 3 4 0 1 2 3
    0 1 B 3 4 0 1 2 3 4)"}}};

// A stack over one hole drops as a block, and a moving cell takes its group mark along.
const SequenceCase ExtremeStackDropsAsABlock{"ExtremeStackDropsAsABlock", 1, R"(
    3 . . . . . . . . .
    1' . . . . . . . . .
    2 . . . . . . . . .
    . . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .)",
    {{Step::Mark, true, R"(
    3^ . . . . . . . . .
    1'^ . . . . . . . . .
    2^ . . . . . . . . .
    . . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .)"},
     {Step::Move, false, R"(
    . . . . . . . . . .
    3^ . . . . . . . . .
    1'^ . . . . . . . . .
    2^ . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .)"},
     {Step::Mark, false, R"(
    . . . . . . . . . .
    3 . . . . . . . . .
    1' . . . . . . . . .
    2 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .
    4 . . . . . . . . .)"}}};

// Movers left over from an earlier step have nowhere to go at the edge: they must stay on the board.
const SequenceCase ClassicMoverInColumnZeroStays{"ClassicMoverInColumnZeroStays", 0, R"(
    1^ 2 . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . 3^)",
    {{Step::Move, false, R"(
    1^ 2 . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . 3^ .)"}}};

// The bubble at column 0, row 9 has no row below it to fall into. It must neither vanish nor turn
// up in another column, and moveStep leaves its mark on, since clearing marks is the work of
// markMovers.
const SequenceCase ExtremeMoverInRowNineStays{"ExtremeMoverInRowNineStays", 1, R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    1^ . . . . . . . . .)",
    {{Step::Move, false, R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    1^ . . . . . . . . .)"}}};

// Rows that are full, or whose empty cells all lie right of their last bubble, do not move; an earlier
// MarkMove bit is cleared. Column 0 never moves.
const SequenceCase ClassicNoMovers{"ClassicNoMovers", 0, R"(
    1 2 3 4 0 1 2 3 4 0
    1 2 3 . . . . . . .
    1^ . . . . . . . . .
    . . . . . . . . . .
    1 2 3 4 0 1 2 3 4 .
    1 2 3 4 0 1 2 3 4 0
    1 2 3 4 0 1 2 3 4 0
    1 2 3 4 0 1 2 3 4 0
    1 2 3 4 0 1 2 3 4 0
    1 2 3 4 0 1 2 3 4 0)",
    {{Step::Mark, false, R"(
    1 2 3 4 0 1 2 3 4 0
    1 2 3 . . . . . . .
    1 . . . . . . . . .
    . . . . . . . . . .
    1 2 3 4 0 1 2 3 4 .
    1 2 3 4 0 1 2 3 4 0
    1 2 3 4 0 1 2 3 4 0
    1 2 3 4 0 1 2 3 4 0
    1 2 3 4 0 1 2 3 4 0
    1 2 3 4 0 1 2 3 4 0)"}}};

// Full columns, a column empty only at the top, and empty cells resting above row 9 without a bubble
// over them do not move.
const SequenceCase ExtremeNoMovers{"ExtremeNoMovers", 1, R"(
    1 . . . . . . . . .
    2 4 . . . . . . . .
    3 4 . . . . . . . .
    4 4 . . . . . . . .
    0 4 . . . . . . . .
    1 4 . . . . . . . .
    2 4 . . . . . . . .
    3 4 . . . . . . . .
    4 4 . . . . . . . .
    0 4 B . . . . . . .)",
    {{Step::Mark, false, R"(
    1 . . . . . . . . .
    2 4 . . . . . . . .
    3 4 . . . . . . . .
    4 4 . . . . . . . .
    0 4 . . . . . . . .
    1 4 . . . . . . . .
    2 4 . . . . . . . .
    3 4 . . . . . . . .
    4 4 . . . . . . . .
    0 4 B . . . . . . .)"}}};

// A sequence defined above runs only if it is listed here as well. CaseName supplies the test
// names, which GoogleTest requires to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Sequences, SettleSequenceTest,
                         ::testing::Values(ClassicRowCloses, ExtremeColumnFalls, ExtremeStackDropsAsABlock,
                                           ClassicMoverInColumnZeroStays, ExtremeMoverInRowNineStays,
                                           ClassicNoMovers, ExtremeNoMovers),
                         CaseName());

// One board and whether it should ask for new bubbles. The same picture may serve both modes with
// opposite answers, so the mode is part of the case.
struct RefillNeedCase {
    const char* name;
    uint8_t extreme;
    const char* picture;
    bool needed;
};

class NeedsRefillTest : public ::testing::TestWithParam<RefillNeedCase>, public BoardHolder {};

// The question is put to a freshly loaded board, with no markMovers or moveStep before it, so the
// answer has to come from the cells and the mode alone.
TEST_P(NeedsRefillTest, AsksForRefillOnlyWhenThereIsRoom) {
    board.extreme = GetParam().extreme;
    loadPicture(board, GetParam().picture);
    EXPECT_EQ(board.needsRefill(), GetParam().needed);
}

// The bubble at (col, row) is (col + 1 + row) % 5, so no two neighbours are equal and there is no
// group on the board. The refill tests rely on these values when they check that other cells were
// left alone; change the pattern and those checks must change too.
constexpr const char* Full = R"(
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4)";

// The pattern of Full with column 9 taken out. Classic brings in new bubbles as a whole column, so
// this is the board on which its refill has work to do.
constexpr const char* RightColumnEmpty = R"(
    1 2 3 4 0 1 2 3 4 .
    2 3 4 0 1 2 3 4 0 .
    3 4 0 1 2 3 4 0 1 .
    4 0 1 2 3 4 0 1 2 .
    0 1 2 3 4 0 1 2 3 .
    1 2 3 4 0 1 2 3 4 .
    2 3 4 0 1 2 3 4 0 .
    3 4 0 1 2 3 4 0 1 .
    4 0 1 2 3 4 0 1 2 .
    0 1 2 3 4 0 1 2 3 .)";

// The single bubble sits in the last row of column 9, so a check that looked at the top cell
// alone, or stopped before row 9, would wrongly find the column empty.
constexpr const char* OneBubbleBottomRight = R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . 2)";

// The gap is at column 7, row 0. Extreme refills any empty top cell and must say yes; Classic
// looks for an empty right column, finds column 9 full and must say no.
constexpr const char* OneTopCellEmpty = R"(
    1 2 3 4 0 1 2 . 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4)";

// The gaps are at column 5, row 3 and column 9, row 9, while the top row is full. In Extreme new
// bubbles enter at row 0, so there is no room until the columns have fallen and opened a gap at
// the top.
constexpr const char* HoleBelowTheTop = R"(
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 . 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 .)";

INSTANTIATE_TEST_SUITE_P(
    Boards, NeedsRefillTest,
    ::testing::Values(RefillNeedCase{"ClassicFull", 0, Full, false},
                      RefillNeedCase{"ClassicRightColumnEmpty", 0, RightColumnEmpty, true},
                      RefillNeedCase{"ClassicOneBubbleInTheRightColumn", 0, OneBubbleBottomRight, false},
                      RefillNeedCase{"ClassicOneTopCellEmpty", 0, OneTopCellEmpty, false},
                      RefillNeedCase{"ExtremeFull", 1, Full, false},
                      RefillNeedCase{"ExtremeOneTopCellEmpty", 1, OneTopCellEmpty, true},
                      RefillNeedCase{"ExtremeHolesBelowTheTop", 1, HoleBelowTheTop, false}),
    CaseName());

class RefillTest : public ::testing::Test, public BoardHolder {};

// Classic takes one draw for each of the ten cells, from row 0 down to row 9, and uses it as the
// colour. No black bubbles or bombs come in, and the drop count is not touched.
TEST_F(RefillTest, ClassicFillsTheRightColumnTopToBottomWithColours) {
    board.extreme = 0;
    for (uint32_t seed = 0; seed < 50; ++seed) {
        loadPicture(board, RightColumnEmpty);
        // The mark is put on an empty cell that is about to be filled, to show that refill writes
        // the value and leaves the marks as they were.
        board.cell(9, 3).marks = MarkMove;
        board.dropCounter = 12;
        random.seed(seed);
        board.refill(5);

        // A second generator starts from the same seed and is asked for the same draws in the same
        // order. The comparison therefore fixes the order of the cells as well as their colours.
        ReferenceDraws draws{seed};
        for (int32_t row = 0; row < 10; ++row) {
            EXPECT_EQ(board.cellAt(9, row), draws.colour()) << "seed " << seed << " row " << row;
        }
        // Equal states at the end show that refill took as many draws as expected: one too many or
        // too few would shift the bubbles of later refills even if this column looked right.
        EXPECT_EQ(random.state(), draws.state);
        EXPECT_EQ(board.cell(9, 3).marks, MarkMove);
        EXPECT_EQ(board.dropCounter, 12);
        for (int32_t col = 0; col < 9; ++col) {
            for (int32_t row = 0; row < 10; ++row) {
                // The nine other columns must still hold the pattern of RightColumnEmpty. For
                // column 3, row 4 that is (3 + 1 + 4) % 5 = 3.
                EXPECT_EQ(board.cellAt(col, row), (col + 1 + row) % 5) << col << "," << row;
            }
        }
    }
}

// Colours run from 0 to 4, so the highest draw has to scale to 4. In whole numbers 32767 * 5 /
// 32768 is 4, whereas dividing by 32767 would give 5, which is the value of a black bubble and not
// a colour.
TEST_F(RefillTest, LargestDrawGivesTheLastColourNotTheColourCount) {
    board.extreme = 0;
    loadPicture(board, RightColumnEmpty);
    random.seed(seedForFirstDraw(32767));
    board.refill(5);
    EXPECT_EQ(board.cellAt(9, 0), 4);

    // In Extreme the draw after 32767 is 15401, which scaled to 7 is 3: not black.
    board.extreme = 1;
    loadPicture(board, Full);
    // With a single empty top cell the first draw is sure to decide its colour and the second is
    // sure to be the test for black.
    board.setCell(0, 0, CellEmpty);
    random.seed(seedForFirstDraw(32767));
    board.refill(5);
    EXPECT_EQ(board.cellAt(0, 0), 4);
}

// For each empty top cell the first draw picks the colour and the second, scaled to 7, turns the
// bubble black when it is 6. Both are taken even if the colour is then thrown away, so a black
// bubble uses up as many draws as a coloured one.
TEST_F(RefillTest, ExtremeFillsEmptyTopCellsLeftToRightWithTwoDrawsEach) {
    board.extreme = 1;
    int blacks = 0;
    for (uint32_t seed = 0; seed < 100; ++seed) {
        loadPicture(board, Full);
        for (int32_t col : {1, 4, 8}) {
            board.setCell(col, 0, CellEmpty);
        }
        board.cell(4, 0).marks = MarkMove;
        // Three drops take the count from 5 to 8, well short of 30, so no bomb can appear among
        // the compared cells.
        board.dropCounter = 5;
        random.seed(seed);
        board.refill(5);

        ReferenceDraws draws{seed};
        for (int32_t col : {1, 4, 8}) {
            int32_t v = draws.colour();
            if (draws.scaled(7) == 6) {
                v = CellBlack;
                ++blacks;
            }
            EXPECT_EQ(board.cellAt(col, 0), v) << "seed " << seed << " col " << col;
        }
        EXPECT_EQ(random.state(), draws.state);
        EXPECT_EQ(board.dropCounter, 8);
        EXPECT_EQ(board.cell(4, 0).marks, MarkMove);
        // The two ends of the top row were not emptied and must keep their values from Full, 1 at
        // column 0 and 0 at column 9.
        EXPECT_EQ(board.cellAt(0, 0), 1);
        EXPECT_EQ(board.cellAt(9, 0), 0);
    }
    EXPECT_GT(blacks, 0);  // the sample must include the black rule
}

// The bubble at column 2 raises the count from 29 to 30, becomes a bomb and sets the count back to
// 0. The one at column 6 is then an ordinary drop and leaves the count at 1.
TEST_F(RefillTest, ExtremeTheThirtiethDropIsABombWhateverItsDraws) {
    board.extreme = 1;
    loadPicture(board, Full);
    board.setCell(2, 0, CellEmpty);
    board.setCell(6, 0, CellEmpty);
    board.dropCounter = 29;
    random.seed(1234);
    board.refill(5);

    ReferenceDraws draws{1234};
    // The bomb ignores its colour draw and its black draw but still uses them up. Both are skipped
    // here so that the reference stands at the draws for column 6.
    draws.next();
    draws.next();
    int32_t right = draws.colour();
    if (draws.scaled(7) == 6) {
        right = CellBlack;
    }
    EXPECT_EQ(board.cellAt(2, 0), CellBomb);
    EXPECT_EQ(board.cellAt(6, 0), right);
    EXPECT_EQ(board.dropCounter, 1);
    EXPECT_EQ(random.state(), draws.state);
}

// Bombs depend on the number of drops and not on the draws, so their places can be foretold
// without knowing the colours. The count has to stand at 0 after fill, or the bombs would come at
// other positions than 30 and 60.
TEST_F(RefillTest, ExtremeEveryThirtiethBubbleSinceFillIsABomb) {
    board.extreme = 1;
    // A constant clock keeps the run repeatable wherever the board reads the time.
    board.fileTimeNow = [] { return uint64_t{99}; };
    board.fill(5);
    std::vector<int> bombAt;
    for (int round = 0; round < 6; ++round) {
        for (int32_t col = 0; col < 10; ++col) {
            // Emptying the whole top row makes room for ten drops a round. It also takes away a
            // bomb left by the round before, so no bomb is counted twice.
            board.setCell(col, 0, CellEmpty);
        }
        board.refill(5);
        for (int32_t col = 0; col < 10; ++col) {
            if (board.cellAt(col, 0) == CellBomb) {
                // This is the position of the drop since fill, counted from 1. In round 2 the
                // bubble at column 9 is number 2 * 10 + 9 + 1 = 30.
                bombAt.push_back(round * 10 + col + 1);
            }
        }
    }
    EXPECT_EQ(bombAt, (std::vector<int>{30, 60}));
    EXPECT_EQ(board.dropCounter, 0);
}

// After a pop the settling loop runs until the board is full again and nothing moves.
struct SettleAllCase {
    const char* name;
    uint8_t extreme;
    const char* popped;  // the marked cells are removed first
    int32_t steps;
    // The drop count expected at the end, which starts from 0 here. Extreme adds one for each
    // bubble dropped in; Classic does not count and stays at 0.
    int32_t drops;
};

class SettleCompletelyTest : public ::testing::TestWithParam<SettleAllCase>, public BoardHolder {};

TEST_P(SettleCompletelyTest, EndsFullAndAtRest) {
    const SettleAllCase& c = GetParam();
    board.extreme = c.extreme;
    loadPicture(board, c.popped);
    // The seed settles which colours come in. The expected numbers don't hang on it, since how far
    // bubbles move depends on the gaps alone.
    random.seed(3);
    board.removeMarked();
    EXPECT_EQ(settleCompletely(board, 5), c.steps);
    EXPECT_EQ(board.dropCounter, c.drops);
    for (const Cell& cell : board.cells) {
        EXPECT_NE(cell.value, CellEmpty);
    }
    // This comes last because markMovers rewrites the move marks. A full board must give it
    // nothing to mark.
    EXPECT_FALSE(board.markMovers());
}

// Extreme: three cells gone at the bottom of column 2. Each refill drops one bubble, which falls until
// the column is full: two steps, three drops.
constexpr const char* ExtremeBottomPopped = R"(
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0 1 2 3 4 0 1 2
    4 0 1 2 3 4 0 1 2 3
    0 1 2 3 4 0 1 2 3 4
    1 2 3 4 0 1 2 3 4 0
    2 3 4 0 1 2 3 4 0 1
    3 4 0' 1 2 3 4 0 1 2
    4 0 1' 2 3 4 0 1 2 3
    0 1 2' 3 4 0 1 2 3 4)";

// Classic: column 4 gone whole. The five columns to its right slide one step, then a new column enters.
constexpr const char* ClassicColumnPopped = R"(
    1 2 3 4 0' 1 2 3 4 0
    2 3 4 0 1' 2 3 4 0 1
    3 4 0 1 2' 3 4 0 1 2
    4 0 1 2 3' 4 0 1 2 3
    0 1 2 3 4' 0 1 2 3 4
    1 2 3 4 0' 1 2 3 4 0
    2 3 4 0 1' 2 3 4 0 1
    3 4 0 1 2' 3 4 0 1 2
    4 0 1 2 3' 4 0 1 2 3
    0 1 2 3 4' 0 1 2 3 4)";

// In the Classic case one slide of columns 5 to 9 empties column 9, and a single refill then fills
// the board.
INSTANTIATE_TEST_SUITE_P(Pops, SettleCompletelyTest,
                         ::testing::Values(SettleAllCase{"ExtremeBottomOfAColumn", 1, ExtremeBottomPopped, 2, 3},
                                           SettleAllCase{"ClassicWholeColumn", 0, ClassicColumnPopped, 1, 0}),
                         CaseName());

}  // namespace
