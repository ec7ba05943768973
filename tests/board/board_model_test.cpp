// The board record, its accessors, the clock and the random filling of a new board.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>

#include "board/board.h"
#include "board/board_text.h"
#include "board/file_time.h"
#include "board_test_support.h"

namespace {

// Checks the board's starting state, cell access and random filling, and the clock that seeds a
// fill. Each test gets a fresh generator and board from BoardHolder. Fill tests replace the
// board's clock or seed the generator directly, so the seed is known, then compare the cells with
// draws worked out separately by ReferenceDraws. The file time tests check the conversion against
// fixed values and the live clock against the system's.
class BoardModelTest : public ::testing::Test, public BoardHolder {};

TEST_F(BoardModelTest, NewBoardIsExtremeAllColourZeroUnmarked) {
    EXPECT_EQ(board.extreme, 1);
    EXPECT_EQ(board.cols, 10);
    EXPECT_EQ(board.rows, 10);
    EXPECT_EQ(board.dropCounter, 0);
    for (const Cell& c : board.cells) {
        EXPECT_EQ(c.value, 0);
        EXPECT_EQ(c.marks, 0);
    }
    int32_t cols = 0;
    int32_t rows = 0;
    board.getSize(cols, rows);
    EXPECT_EQ(cols, 10);
    EXPECT_EQ(rows, 10);
}

TEST_F(BoardModelTest, CellsAreColumnMajor) {
    board.setCell(3, 7, 4);
    // Index is column * 10 + row, so (3, 7) is cell 37. The swapped position (7, 3) must still
    // hold 0, which a row-major mix-up would not give.
    EXPECT_EQ(board.cells[37].value, 4);
    EXPECT_EQ(board.cellAt(3, 7), 4);
    EXPECT_EQ(board.cellAt(7, 3), 0);
}

TEST_F(BoardModelTest, CellAtReadsEmptyOffTheBoardAndOnEmptyCells) {
    board.setCell(0, 0, 2);
    // One step past each side, then the int32 extremes. (3, 10) matters most: its index would be
    // 40, a real cell belonging to (4, 0), so checking the index alone would not catch it. The
    // lowest int32 is written as a subtraction because 2147483648 does not fit an int literal.
    const int32_t offBoard[][2] = {{-1, 0}, {10, 3}, {3, 10}, {0, -1}, {-2147483647 - 1, 0}, {0, 2147483647}};
    for (const auto& pos : offBoard) {
        EXPECT_EQ(board.cellAt(pos[0], pos[1]), CellEmpty) << pos[0] << "," << pos[1];
        EXPECT_FALSE(board.isMarked(pos[0], pos[1]));
        EXPECT_FALSE(board.isMover(pos[0], pos[1]));
    }
    board.setCell(4, 4, CellEmpty);
    EXPECT_EQ(board.cellAt(4, 4), CellEmpty);
}

TEST_F(BoardModelTest, SetCellChangesOnlyTheValue) {
    // Marks are set first, through the cell itself, so a setCell that replaced the whole cell
    // would lose them.
    board.cell(2, 5).marks = MarkMove | MarkGroup;
    board.setCell(2, 5, CellBomb);
    EXPECT_EQ(board.cellAt(2, 5), CellBomb);
    EXPECT_TRUE(board.isMover(2, 5));
    EXPECT_TRUE(board.isMarked(2, 5));
}

TEST_F(BoardModelTest, SetCellOffTheBoardOrWithAnUnknownValueWritesNothing) {
    // The text of the whole board is compared, so a write that landed in a wrong cell shows too:
    // (0, 10) would hit index 10, which is (1, 0).
    const std::string before = formatBoard(board);
    board.setCell(10, 0, 3);
    board.setCell(0, 10, 3);
    board.setCell(-1, 5, 3);
    board.setCell(5, -1, 3);
    board.setCell(2, 2, 7);
    board.setCell(2, 2, -2);
    EXPECT_EQ(formatBoard(board), before);
    // The other half of the rule: every value from CellEmpty to CellBomb is accepted, so the check
    // may not refuse too much.
    for (int32_t value = CellEmpty; value <= CellBomb; ++value) {
        board.setCell(2, 2, value);
        EXPECT_EQ(board.cellAt(2, 2), value);
    }
}

// Expected cells of a fill: column by column, each cell a colour draw, then in Extreme the black test.
std::array<int32_t, 100> referenceFill(uint32_t seed, bool extreme) {
    ReferenceDraws draws{seed};
    std::array<int32_t, 100> values{};
    for (int32_t& v : values) {
        v = draws.colour();
        // The colour is drawn even when black replaces it, and && skips the second draw in
        // Classic. Black needs a draw of 29491 to 32766, about one in ten; 32767 scales to 10 and
        // stays a colour.
        if (extreme && draws.scaled(10) == 9) {
            v = CellBlack;
        }
    }
    return values;
}

struct FillCase {
    const char* name;
    uint8_t extreme;
    uint64_t fileTime;
};

class BoardFillTest : public ::testing::TestWithParam<FillCase>, public BoardHolder {};

TEST_P(BoardFillTest, SeedsFromTheLow32BitsOfTheClockAndDrawsInOrder) {
    const FillCase& c = GetParam();
    board.extreme = c.extreme;
    // Fixes the clock, and with it the seed, before fill reads it.
    board.fileTimeNow = [&] { return c.fileTime; };
    board.fill(5);

    const uint32_t seed = static_cast<uint32_t>(c.fileTime);
    const std::array<int32_t, 100> expected = referenceFill(seed, c.extreme != 0);
    for (int32_t i = 0; i < 100; ++i) {
        // Turns the running index back into column and row: cell 37 is (3, 7).
        EXPECT_EQ(board.cellAt(i / 10, i % 10), expected[static_cast<size_t>(i)]) << "cell " << i;
    }
    // One draw per cell in Classic, two in Extreme.
    ReferenceDraws after{seed};
    for (int i = 0; i < (c.extreme != 0 ? 200 : 100); ++i) {
        after.next();
    }
    // Equal cells alone would not reveal an extra draw at the end; the generator's final state
    // does.
    EXPECT_EQ(random.state(), after.state);
}

// The first two cases share a clock value, so only the rule set differs. The third has all its
// high bits set and must seed with 1.
INSTANTIATE_TEST_SUITE_P(RuleSets, BoardFillTest,
                         ::testing::Values(FillCase{"Classic", 0, 0x01D9ABCD12345678ull},
                                           FillCase{"Extreme", 1, 0x01D9ABCD12345678ull},
                                           FillCase{"ExtremeHighBitsIgnored", 1, 0xFFFFFFFF00000001ull}),
                         CaseName());

TEST_F(BoardModelTest, FillFromCurrentStateContinuesTheGenerator) {
    board.extreme = 0;
    random.seed(77);
    // No clock is set here: the fill has to go on from seed 77 without seeding again.
    board.fillFromCurrentState(5);
    const std::array<int32_t, 100> expected = referenceFill(77, false);
    for (int32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(board.cells[static_cast<size_t>(i)].value, expected[static_cast<size_t>(i)]);
    }
}

TEST_F(BoardModelTest, FillResetsDropCounterAndKeepsMarks) {
    board.dropCounter = 17;
    board.cell(4, 4).marks = MarkMove;
    board.cell(9, 9).marks = MarkGroup;
    board.fileTimeNow = [] { return uint64_t{42}; };
    board.fill(5);
    EXPECT_EQ(board.dropCounter, 0);
    EXPECT_EQ(board.cell(4, 4).marks, MarkMove);
    EXPECT_EQ(board.cell(9, 9).marks, MarkGroup);
}

TEST_F(BoardModelTest, LargestColourDrawGivesTheLastColour) {
    board.extreme = 0;
    // A draw of 32767 scales to 5 * 32767 / 32767 = 5, one past the last colour, and has to be
    // brought back to 4. The next lower draw gives 4 by itself.
    random.seed(seedForFirstDraw(32767));
    board.fillFromCurrentState(5);
    EXPECT_EQ(board.cellAt(0, 0), 4);
}

TEST_F(BoardModelTest, ColourCountOutsideTheFiveColoursCannotMakeOtherValues) {
    board.extreme = 0;
    // Zero, a negative count and one above five; the test asks only that each cell is still a
    // colour, not which one.
    for (int32_t colours : {0, -3, 7}) {
        random.seed(1);
        board.fillFromCurrentState(colours);
        for (const Cell& c : board.cells) {
            EXPECT_TRUE(isColour(c.value)) << "colours " << colours << " gave " << c.value;
        }
    }
}

// Over many seeded boards: Classic holds colours only; Extreme about a tenth black and never a bomb.
TEST_F(BoardModelTest, FillValueMixOverManyBoards) {
    for (uint8_t extreme : {uint8_t{0}, uint8_t{1}}) {
        board.extreme = extreme;
        // Indexed by cell value and started afresh for each rule set.
        int counts[7] = {};
        for (uint64_t t = 0; t < 200; ++t) {
            // Steps the clock by 10000 units, one millisecond, so each of the 200 boards gets its
            // own seed and the run is repeatable.
            board.fileTimeNow = [t] { return 0x01DA000000000000ull + t * 10000u; };
            board.fill(5);
            for (const Cell& c : board.cells) {
                // An ASSERT, because the value is used as an array index on the next line.
                ASSERT_TRUE(c.value >= 0 && c.value <= CellBlack) << c.value;
                ++counts[c.value];
            }
        }
        for (int colour = 0; colour < 5; ++colour) {
            // Of 20000 cells, Classic expects about 4000 of each colour and Extreme about 3600, so
            // 3000 leaves room for chance.
            EXPECT_GT(counts[colour], 3000) << "colour " << colour;
        }
        EXPECT_EQ(counts[CellBomb], 0);
        if (extreme != 0) {
            EXPECT_GT(counts[CellBlack], 1600);  // expected about 2000 of 20000
            EXPECT_LT(counts[CellBlack], 2400);
        } else {
            EXPECT_EQ(counts[CellBlack], 0);
        }
    }
}

TEST(FileTimeTest, ConvertsFromTheUnixEpochInWholeMilliseconds) {
    using namespace std::chrono;
    const system_clock::time_point epoch{};
    // File times count 100-nanosecond units from the start of 1601; this constant is the Unix
    // epoch on that scale. In the next check 1234567 microseconds count as 1234 milliseconds of
    // 10000 units each, and the remaining 567 microseconds are dropped.
    EXPECT_EQ(fileTimeFromSystemClock(epoch), 116444736000000000ull);
    EXPECT_EQ(fileTimeFromSystemClock(epoch + microseconds(1234567)), 116444736000000000ull + 1234ull * 10000ull);
    // 2000-01-01 00:00:00 UTC is 946684800 seconds after the epoch.
    EXPECT_EQ(fileTimeFromSystemClock(epoch + seconds(946684800)), 125911584000000000ull);
}

TEST(FileTimeTest, SystemFileTimeIsNow) {
    const auto before = static_cast<int64_t>(std::time(nullptr));
    const uint64_t now = systemFileTime();
    const auto seconds = static_cast<int64_t>((now - 116444736000000000ull) / 10000000ull);
    // Both sides are cut to whole seconds; the margins allow for rounding and a slow run.
    EXPECT_GE(seconds, before - 1);
    EXPECT_LE(seconds, before + 5);
}

TEST_F(BoardModelTest, DefaultClockIsTheSystemClock) {
    // Asserted first, since the clock is called below. The board's reading is then held between
    // two system readings; equal values pass, as readings can fall in the same millisecond.
    ASSERT_TRUE(board.fileTimeNow);
    const uint64_t a = systemFileTime();
    const uint64_t b = board.fileTimeNow();
    const uint64_t c = systemFileTime();
    EXPECT_LE(a, b);
    EXPECT_LE(b, c);
}

}  // namespace
