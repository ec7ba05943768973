// The simulator's command parsing: bad lines are refused with a message and change nothing.
#include <gtest/gtest.h>

#include <sstream>

#include "board/board_text.h"
#include "board_test_support.h"
#include "simulator.h"

namespace {

// What one command line produced: the two streams are kept apart so that a test can demand silence
// on one of them, and goOn is the value execute returned.
struct RunResult {
    std::string out;
    std::string err;
    bool goOn;
};

// Fresh streams catch the text of this line alone, while the simulator passed in keeps its board,
// mode and line count from call to call.
RunResult run(Simulator& sim, const std::string& line) {
    std::ostringstream out;
    std::ostringstream err;
    const bool goOn = sim.execute(line, out, err);
    return {out.str(), err.str(), goOn};
}

// The reason need only occur somewhere in the message, so a case can give the part that matters.
// The line is a std::string because boardLine builds some of them.
struct BadLine {
    const char* name;
    std::string line;
    const char* reason;
};

class SimulatorBadLineTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(SimulatorBadLineTest, RefusedWithOneLineAndNothingChanges) {
    Simulator sim;
    // A new simulator starts in Extreme, so Classic is chosen first: a refused line that reset the
    // mode would then be noticed.
    run(sim, "mode classic");
    run(sim, "seed 5");
    run(sim, "fill");
    const std::string before = formatBoard(sim.board());
    const RunResult r = run(sim, GetParam().line);
    EXPECT_TRUE(r.goOn);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("error: line 4: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    // The first line break must be the last character, which rules out a second line. An empty
    // message would slip through here, as both sides become npos, but the check of the prefix has
    // already failed by then.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line only: " << r.err;
    EXPECT_EQ(formatBoard(sim.board()), before);
    EXPECT_EQ(sim.board().extreme, 0);
    EXPECT_EQ(sim.rejectedLines(), 1);
}

// Puts 99 ones before the given text, so one value completes the 100 cells, while "1 1" makes 101
// and is one too many.
std::string boardLine(const std::string& last) {
    std::string line = "board";
    for (int i = 0; i < 99; ++i) {
        line += " 1";
    }
    return line + " " + last;
}

// Numbers fail in two ways: 99999999999999999999 is too long for 64 bits and is called not a
// number, while 2147483648 can be read but must be reported as outside the board instead of
// wrapping to a negative int32.
INSTANTIATE_TEST_SUITE_P(
    Lines, SimulatorBadLineTest,
    ::testing::Values(BadLine{"UnknownCommand", "frobnicate 1 2", "unknown command 'frobnicate'"},
                      BadLine{"CommandIsCaseSensitive", "PRINT", "unknown command"},
                      BadLine{"SetColumnOffTheBoard", "set 10 0 1", "coordinate 10 is outside 0..9"},
                      BadLine{"SetRowOffTheBoard", "set 0 -1 1", "coordinate -1 is outside 0..9"},
                      BadLine{"SetValueTooLarge", "set 0 0 7", "value 7 is outside -1..6"},
                      BadLine{"SetValueTooSmall", "set 0 0 -2", "value -2 is outside -1..6"},
                      BadLine{"SetNotANumber", "set a 0 1", "'a' is not a number"},
                      BadLine{"SetTrailingGarbage", "set 1x 0 1", "'1x' is not a number"},
                      BadLine{"SetHugeNumber", "set 99999999999999999999 0 1", "is not a number"},
                      BadLine{"SetTooFewArguments", "set 0 0", "set takes 3 arguments, got 2"},
                      BadLine{"BoardTooFewValues", "board 1 2 3", "board takes 100 arguments, got 3"},
                      BadLine{"BoardBadLastValue", boardLine("7"), "value 7 is outside"},
                      BadLine{"BoardTooManyValues", boardLine("1 1"), "got 101"},
                      BadLine{"SelectOneCoordinate", "select 1", "select takes 2 arguments"},
                      BadLine{"SelectBeyondInt32", "select 2147483648 0", "outside"},
                      BadLine{"SwapOffTheBoard", "swap 0 0 10 0", "coordinate 10 is outside 0..9"},
                      BadLine{"TrySwapThreeNumbers", "tryswap 0 0 0", "tryswap takes 4 arguments"},
                      BadLine{"UnknownMode", "mode fast", "classic or extreme"},
                      BadLine{"NegativeSeed", "seed -1", "seed '-1' is not a number in 0..4294967295"},
                      BadLine{"SeedTooLarge", "seed 4294967296", "not a number in 0..4294967295"},
                      BadLine{"PointsTooLarge", "points 101", "pop size 101 is outside 0..100"},
                      BadLine{"PrintWithArgument", "print all", "print takes 0 arguments, got 1"},
                      BadLine{"FillWithArgument", "fill 5", "fill takes 0 arguments"}),
    CaseName());

TEST(SimulatorTest, BlankLinesAndCommentsAreSkipped) {
    Simulator sim;
    for (const char* line : {"", "   ", "\t\r", "# a comment", "   # indented comment"}) {
        const RunResult r = run(sim, line);
        EXPECT_TRUE(r.goOn);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "");
    }
    // The text after # is dropped and the command before it still runs.
    EXPECT_EQ(run(sim, "points 5 # Extreme by default").out, "15\n");
    EXPECT_EQ(sim.rejectedLines(), 0);
}

TEST(SimulatorTest, QuitStops) {
    Simulator sim;
    EXPECT_FALSE(run(sim, "quit").goOn);
    EXPECT_FALSE(run(sim, "  quit  ").goOn);
}

// Value i goes to column i / 10, row i % 10, so the bomb at 12 lands at column 1, row 2. Read row
// by row it would land at column 2, row 1, which is why that cell is checked to be empty.
TEST(SimulatorTest, BoardCommandIsColumnMajor) {
    Simulator sim;
    std::string line = "board";
    for (int i = 0; i < 100; ++i) {
        line += i == 12 ? " 6" : i == 99 ? " 5" : " -1";
    }
    EXPECT_EQ(run(sim, line).err, "");
    EXPECT_EQ(sim.board().cellAt(1, 2), CellBomb);
    EXPECT_EQ(sim.board().cellAt(9, 9), CellBlack);
    EXPECT_EQ(sim.board().cellAt(2, 1), CellEmpty);
}

}  // namespace
