// The end-of-game test, the swap rule and the hint search; none of them may disturb the board.
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <utility>

#include "board/board_text.h"
#include "board_test_support.h"

namespace {

// No two equal neighbours, and no swap puts a bubble next to one of its own colour.
constexpr const char* NoEqualNeighbours = R"(
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2)";

// Sixteen pairs, among them pairs in row 9 and column 9, but no group of 3 and no swap that makes one.
constexpr const char* PairsOnly = R"(
    0 2 2 3 4 2 1 4 3 1
    3 3 4 0 1 2 0 4 2 1
    4 1 1 2 3 4 0 1 2 3
    2 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2
    1 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 0
    0 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 4
    1 2 3 1 2 3 4 0 1 2)";

// This is NoEqualNeighbours with its last cell changed from 2 to 1, which pairs with the 1 to its
// left. A search that stops before row 9 misses it.
constexpr const char* PairInRowNine = R"(
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 1)";

// Here the last cell is 0 and pairs with the 0 above it, so column 9 must be searched from top to
// bottom as well.
constexpr const char* PairInColumnNine = R"(
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 0)";

constexpr const char* PairInTheMiddle = R"(
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2
    0 1 2 3 4 1 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2)";

// Two empty neighbours are not a pair.
constexpr const char* EmptyNeighbours = R"(
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 . . 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 .)";

constexpr const char* AllBlack = R"(
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B)";

constexpr const char* OneBomb = R"(
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B * B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B)";

// The bomb stands in the last cell, so the scan has to reach column 9, row 9 before it can answer.
constexpr const char* BombAmongColours = R"(
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2
    0 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 *)";

constexpr const char* GroupOfThree = R"(
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B 2 B B B B B
    B B B B 2 2 B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B)";

// The only move: swapping the 1 and the 2 in row 9.
constexpr const char* SwapInRowNine = R"(
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B 1 2 1 1)";

// The only move: swapping the 1 and the 2 in column 9.
constexpr const char* SwapInColumnNine = R"(
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B 1
    B B B B B B B B B 2
    B B B B B B B B B 1
    B B B B B B B B B 1)";

// Two 1s, a 2 and a 3 cannot make three of a colour in whatever order they stand, so the legal
// swaps here do not keep the game going.
constexpr const char* NoSwapInRowNine = R"(
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B B B B B
    B B B B B B 1 2 3 1)";

constexpr const char* EmptyBoard = R"(
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .)";

struct NoMovesCase {
    const char* name;
    uint8_t extreme;
    const char* picture;
    bool noMoves;
};

class NoMovesLeftTest : public ::testing::TestWithParam<NoMovesCase>, public BoardHolder {};

TEST_P(NoMovesLeftTest, FindsTheLastMoveOrNone) {
    board.extreme = GetParam().extreme;
    loadPicture(board, GetParam().picture);
    EXPECT_EQ(board.noMovesLeft(), GetParam().noMoves);
    EXPECT_EQ(formatBoard(board), canonicalPicture(GetParam().picture));
}

// In classic a pair of equal neighbours is a move. In extreme it takes a bomb, a group of three or
// a swap that makes one, which is why PairsOnly ends the game there in spite of its sixteen pairs.
INSTANTIATE_TEST_SUITE_P(
    Boards, NoMovesLeftTest,
    ::testing::Values(NoMovesCase{"ClassicNoEqualNeighbours", 0, NoEqualNeighbours, true},
                      NoMovesCase{"ClassicPairInRowNine", 0, PairInRowNine, false},
                      NoMovesCase{"ClassicPairInColumnNine", 0, PairInColumnNine, false},
                      NoMovesCase{"ClassicPairInTheMiddle", 0, PairInTheMiddle, false},
                      NoMovesCase{"ClassicEmptyNeighbours", 0, EmptyNeighbours, true},
                      NoMovesCase{"ClassicEmptyBoard", 0, EmptyBoard, true},
                      NoMovesCase{"ExtremeNoEqualNeighbours", 1, NoEqualNeighbours, true},
                      NoMovesCase{"ExtremePairsOnly", 1, PairsOnly, true},
                      NoMovesCase{"ExtremeAllBlack", 1, AllBlack, true},
                      NoMovesCase{"ExtremeEmptyBoard", 1, EmptyBoard, true},
                      NoMovesCase{"ExtremeOneBombAmongBlack", 1, OneBomb, false},
                      NoMovesCase{"ExtremeBombAmongColours", 1, BombAmongColours, false},
                      NoMovesCase{"ExtremeGroupOfThree", 1, GroupOfThree, false},
                      NoMovesCase{"ExtremeSwapInRowNine", 1, SwapInRowNine, false},
                      NoMovesCase{"ExtremeSwapInColumnNine", 1, SwapInColumnNine, false},
                      NoMovesCase{"ExtremeNoSwapInRowNine", 1, NoSwapInRowNine, true}),
    CaseName());

// Swapping the first two cells gives 0 1 1 1, three 1s in a row. Swapping the bomb in column 6
// with the 2 below it gives 2 2 2 in columns 6 to 8.
constexpr const char* SwapBoard = R"(
    1 0 1 1 B . * 2 2 3
    2 3 4 0 1 . 2 4 0 1
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    . . . . . . . . . .
    * * . . . . . . . .)";

struct SwapCase {
    const char* name;
    int32_t c1, r1, c2, r2;
    // 0 means that the swap is not allowed, 1 that it is allowed but makes no group of three, and
    // 2 that it makes one.
    int32_t result;
};

class TrySwapTest : public ::testing::TestWithParam<SwapCase>, public BoardHolder {};

TEST_P(TrySwapTest, JudgesTheSwapAndLeavesTheBoardAsItWas) {
    const SwapCase& c = GetParam();
    loadPicture(board, SwapBoard);
    EXPECT_EQ(board.trySwap(c.c1, c.r1, c.c2, c.r2), c.result);
    EXPECT_EQ(formatBoard(board), canonicalPicture(SwapBoard));
}

// In 32 bits the distance from INT_MIN to INT_MAX overflows; wrapped around it would be -1 and
// look like that of neighbours. NeighboursBothOffTheBoard really are one apart, so there the range
// check has to refuse. BombWithColourMakingNoGroup moves a 2 to column 6, where it meets the 2
// below, but the bomb now cuts it off from the 2 in column 8, so it stays a pair and the result is
// 1.
INSTANTIATE_TEST_SUITE_P(
    Pairs, TrySwapTest,
    ::testing::Values(SwapCase{"Diagonal", 0, 0, 1, 1, 0}, SwapCase{"TwoApart", 1, 0, 3, 0, 0},
                      SwapCase{"SameCell", 0, 0, 0, 0, 0}, SwapCase{"EqualValues", 2, 0, 3, 0, 0},
                      SwapCase{"WithEmpty", 5, 0, 6, 0, 0}, SwapCase{"WithBlack", 3, 0, 4, 0, 0},
                      SwapCase{"OffTheLeft", 0, 0, -1, 0, 0}, SwapCase{"OffTheRight", 9, 0, 10, 0, 0},
                      SwapCase{"OffTheTop", 0, 0, 0, -1, 0}, SwapCase{"TwoBombs", 0, 9, 1, 9, 0},
                      SwapCase{"FarApartWithoutOverflow", INT_MAX, 0, INT_MIN, 0, 0},
                      SwapCase{"NeighboursBothOffTheBoard", INT_MAX, 0, INT_MAX - 1, 0, 0},
                      SwapCase{"MakesAGroupOfThree", 0, 0, 1, 0, 2}, SwapCase{"SameSwapGivenBackwards", 1, 0, 0, 0, 2},
                      SwapCase{"LegalWithoutGroup", 0, 0, 0, 1, 1}, SwapCase{"LegalMakingOnlyAPair", 3, 0, 3, 1, 1},
                      SwapCase{"BombLetsAColourCompleteAGroup", 6, 0, 6, 1, 2},
                      SwapCase{"ColourTakesTheBombsPlaceBackwards", 6, 1, 6, 0, 2},
                      SwapCase{"BombWithColourMakingNoGroup", 6, 0, 7, 0, 1}),
    CaseName());

TEST(SwapCellsTest, ExchangesValuesAndLeavesMarksInPlace) {
    BoardHolder h;
    loadPicture(h.board, SwapBoard);
    // The mark belongs to the place and not to the bubble: the 1 moves to column 1 while the mark
    // stays in column 0. A caller that wants the mark to travel has to move it separately.
    h.board.cell(0, 0).marks = MarkMove;
    h.board.swapCells(0, 0, 1, 0);
    EXPECT_EQ(h.board.cellAt(0, 0), 0);
    EXPECT_EQ(h.board.cellAt(1, 0), 1);
    EXPECT_TRUE(h.board.isMover(0, 0));
    EXPECT_FALSE(h.board.isMover(1, 0));
}

TEST(SwapCellsTest, OffTheBoardChangesNothing) {
    BoardHolder h;
    loadPicture(h.board, SwapBoard);
    h.board.swapCells(9, 0, 10, 0);
    h.board.swapCells(0, -1, 0, 0);
    EXPECT_EQ(formatBoard(h.board), canonicalPicture(SwapBoard));
}

TEST(MoveSearchTest, SearchesLeaveValuesAndMarksUntouched) {
    for (uint8_t extreme : {uint8_t{0}, uint8_t{1}}) {
        BoardHolder h;
        h.board.extreme = extreme;
        h.random.seed(2024);
        h.board.fillFromCurrentState(5);
        h.board.setCell(4, 4, CellBomb);
        h.board.cell(3, 3).marks = MarkMove;
        const std::string before = formatBoard(h.board);

        h.board.noMovesLeft();
        for (int32_t col = 0; col < 10; ++col) {
            for (int32_t row = 0; row < 10; ++row) {
                // In column 9 and row 9 the partner lies off the board, so the loops take in
                // refused swaps as well.
                h.board.trySwap(col, row, col + 1, row);
                h.board.trySwap(col, row, col, row + 1);
            }
        }
        int32_t col = 0;
        int32_t row = 0;
        h.board.findHint(col, row);
        EXPECT_EQ(formatBoard(h.board), before);
    }
}

// Groups of 3 or more: the four 2s and the three 3s. Everything else is a pair, a single, black, a bomb
// or empty, where a hint try fails.
constexpr const char* HintBoard = R"(
    B * . 0 0 B 1 . . .
    B 2 2 2 B 1 . . 3 .
    . . 2 B . . . 3 3 .
    4 4 . . . . . . . .
    . . . . * . . . . .
    . . . . . . . B . .
    1 . . . . . . . . 0
    1 . . . . . . . . 0
    . . . . 3 . . . . .
    . . . . . . . . . .)";

// Column first, then row, the order in which the coordinates are drawn.
const std::set<std::pair<int32_t, int32_t>> HintGroups = {{1, 1}, {2, 1}, {3, 1}, {2, 2}, {8, 1}, {7, 2}, {8, 2}};

TEST(FindHintTest, TriesRandomCellsUntilOneLiesInAGroupOfThree) {
    int found = 0;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        for (uint8_t extreme : {uint8_t{0}, uint8_t{1}}) {
            BoardHolder h;
            h.board.extreme = extreme;
            loadPicture(h.board, HintBoard);
            h.random.seed(seed);

            // Expected: the first of 11 positions, two draws each, that lies in a group.
            ReferenceDraws draws{seed};
            bool expectFound = false;
            int32_t wantCol = 0;
            int32_t wantRow = 0;
            // The reference stops drawing as soon as a position lies in a group, as findHint must,
            // or the generator states compared below would differ. A hit on the third try, for
            // example, uses six draws.
            for (int tryNo = 0; tryNo < 11 && !expectFound; ++tryNo) {
                wantCol = draws.scaled(10);
                wantRow = draws.scaled(10);
                expectFound = HintGroups.count({wantCol, wantRow}) != 0;
            }

            // No draw can give -5, so outputs left unset are noticed. After a failure findHint
            // still has to leave the eleventh position here, because the reference keeps its last
            // one.
            int32_t col = -5;
            int32_t row = -5;
            ASSERT_EQ(h.board.findHint(col, row), expectFound) << "seed " << seed;
            EXPECT_EQ(col, wantCol) << "seed " << seed;
            EXPECT_EQ(row, wantRow) << "seed " << seed;
            EXPECT_EQ(h.random.state(), draws.state) << "seed " << seed;
            EXPECT_EQ(formatBoard(h.board), canonicalPicture(HintBoard));
            found += expectFound ? 1 : 0;
        }
    }
    // The sample must contain both outcomes.
    EXPECT_GT(found, 0);
    EXPECT_LT(found, 400);
}

TEST(FindHintTest, WithoutAGroupOfThreeGivesUpAfterElevenTriesAndTwentyTwoDraws) {
    // PairsOnly has many pairs, but a hint needs a group of three, so landing on a pair is one
    // more failed try.
    for (const char* picture : {PairsOnly, NoEqualNeighbours, AllBlack, EmptyBoard}) {
        BoardHolder h;
        loadPicture(h.board, picture);
        h.random.seed(31337);
        int32_t col = 0;
        int32_t row = 0;
        EXPECT_FALSE(h.board.findHint(col, row));
        ReferenceDraws draws{31337};
        for (int i = 0; i < 22; ++i) {
            draws.next();
        }
        EXPECT_EQ(h.random.state(), draws.state);
    }
}

TEST(FindHintTest, LargestDrawPointsOffTheBoardAndTheTryFails) {
    // A new board is one group of 100 colour-0 bubbles: only a coordinate of 10 can miss it.
    BoardHolder h;
    const uint32_t seed = seedForFirstDraw(32767);
    h.random.seed(seed);
    ReferenceDraws draws{seed};
    // The largest draw gives 32767 * 10 / 32767 = 10, one past the last column, so the first try
    // has to miss.
    EXPECT_EQ(draws.scaled(10), 10);
    // The failed try draws its row as well, and that draw has to be skipped before the second
    // position is read. If findHint left out the row once the column was off the board, its later
    // positions would shift by one draw.
    draws.next();
    const int32_t wantCol = draws.scaled(10);
    const int32_t wantRow = draws.scaled(10);
    int32_t col = 0;
    int32_t row = 0;
    EXPECT_TRUE(h.board.findHint(col, row));
    EXPECT_EQ(col, wantCol);
    EXPECT_EQ(row, wantRow);
    EXPECT_EQ(h.random.state(), draws.state);
}

}  // namespace

namespace {

// The probes as the rules give them: a flood and a count for every colour, then every swap of neighbours.
bool noMovesLeftByProbes(Board& board) {
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            const std::int32_t v = board.cellAt(col, row);
            // Tapping a bomb is a move by itself under the extreme rules, so nothing else needs to
            // be checked.
            if (v == CellBomb) return false;
            if (isColour(v)) {
                board.floodMark(col, row, v);
                // takeGroupCount returns 0 for singles and pairs, and it clears the marks, so the
                // next flood does not count them again.
                if (board.takeGroupCount() > 0) return false;
            }
        }
    }
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            // Trying right and below reaches each pair of neighbours once; in the last column and
            // row trySwap returns 0 for the partner off the board. A result of 1 is a legal swap
            // without a group of three and does not keep the game going.
            if (board.trySwap(col, row, col + 1, row) == 2 || board.trySwap(col, row, col, row + 1) == 2) return false;
        }
    }
    return true;
}

// The end-of-game test and the group sizes read the values alone; on thousands of crowded boards (few colours,
// blacks, bombs and holes, so that both answers come up) they agree with the mark-based probes.
TEST(MoveSearchTest, TheUnmarkedShortcutsAgreeWithTheProbes) {
    Random random;
    random.seed(5);
    Random unused;
    int withoutMoves = 0;
    for (int round = 0; round < 4000; ++round) {
        Board board(unused);
        board.extreme = 1;
        // The colours run from 2 to 5 and the holes from 0 to 80 percent. Since 4 and 9 have no
        // common factor, each combination comes up once in 36 rounds.
        const std::int32_t colours = 2 + round % 4;
        const std::int32_t holes = 10 * (round % 9);  // percent of the cells empty or black
        for (Cell& c : board.cells) {
            const std::int32_t r = random.scaled(100);
            // With holes at 40, r from 0 to 19 gives an empty cell, 20 to 39 a black, and the rest
            // a colour.
            c.value = r < holes / 2 ? CellEmpty : r < holes ? CellBlack : random.scaled(colours);
            // scaled can return its argument: with 2 colours the largest draw gives 2, where 0 and
            // 1 are the valid values, so it is brought back to 1.
            if (c.value == colours) c.value = colours - 1;
        }
        // The largest draw makes scaled(99) return 99, still the last of the 100 cells;
        // scaled(100) could point one past them.
        if (round % 7 == 0) board.cells[std::size_t(random.scaled(99))].value = CellBomb;
        // The probes work through marks, so they get a copy, and noMovesLeft sees the board just
        // as it was filled.
        Board probed = board;
        const bool expected = noMovesLeftByProbes(probed);
        withoutMoves += expected ? 1 : 0;
        EXPECT_EQ(board.noMovesLeft(), expected) << round;
        const std::array<std::int32_t, Board::CellCount> sizes = board.groupSizes();
        for (std::int32_t i = 0; i < Board::CellCount; ++i) {
            // Cells are numbered column by column: cell 37 is column 3, row 7.
            const std::int32_t v = board.cellAt(i / 10, i % 10);
            std::int32_t marked = 0;
            if (isColour(v)) {
                board.floodMark(i / 10, i % 10, v);
                // The marks are counted by hand because takeGroupCount would give 0 for a pair,
                // where groupSizes has to report 2. The call after the loop is there to clear the
                // marks before the next cell.
                for (const Cell& c : board.cells) marked += (c.marks & MarkGroup) != 0 ? 1 : 0;
                board.takeGroupCount();
            }
            ASSERT_EQ(sizes[std::size_t(i)], marked) << round << " cell " << i;
        }
    }
    EXPECT_GT(withoutMoves, 100);
    EXPECT_LT(withoutMoves, 3900);
}

}  // namespace
