// The text picture of a board: every token kind survives a round trip, and bad pictures are refused.
#include <gtest/gtest.h>

#include "board/board_text.h"
#include "board_test_support.h"

namespace {

// The spacing and the closing newline matter: the test compares the output of formatBoard with
// this text character by character.
constexpr const char* AllTokens =
    ". 0 1 2 3 4 B * 0' 1^\n"
    "2'^ . . . . . . . . .\n"
    ". . . . . . . . . .\n"
    ". . . . . . . . . .\n"
    ". . . . . . . . . .\n"
    ". . . . . . . . . .\n"
    ". . . . . . . . . .\n"
    ". . . . . . . . . .\n"
    ". . . . . . . . . .\n"
    ". . . . . . . . . *\n";

TEST(BoardTextTest, RoundTripKeepsValuesMarksAndLayout) {
    BoardHolder h;
    std::string error;
    ASSERT_TRUE(parseBoard(AllTokens, h.board, error)) << error;
    EXPECT_EQ(h.board.cellAt(0, 0), CellEmpty);
    EXPECT_EQ(h.board.cellAt(1, 0), 0);
    EXPECT_EQ(h.board.cellAt(6, 0), CellBlack);
    EXPECT_EQ(h.board.cellAt(7, 0), CellBomb);
    EXPECT_EQ(h.board.cell(8, 0).marks, MarkGroup);
    EXPECT_EQ(h.board.cell(9, 0).marks, MarkMove);
    // The token 2'^ carries both marks, and the next check shows that they leave the value 2
    // itself alone.
    EXPECT_EQ(h.board.cell(0, 1).marks, MarkGroup | MarkMove);
    EXPECT_EQ(h.board.cellAt(0, 1), 2);
    EXPECT_EQ(h.board.cellAt(9, 9), CellBomb);
    EXPECT_EQ(formatBoard(h.board), AllTokens);
}

TEST(BoardTextTest, AcceptsIndentationAndBlankLines) {
    // The text opens with a blank line and has one more after each row, so 21 lines hold ten rows.
    // If blank lines counted as rows, the parser would run past row 9.
    std::string indented = "\n";
    for (int row = 0; row < 10; ++row) {
        indented += "    1  2 3 4 0 1 2 3 4 0   \n\n";
    }
    BoardHolder h;
    std::string error;
    ASSERT_TRUE(parseBoard(indented, h.board, error)) << error;
    EXPECT_EQ(h.board.cellAt(0, 9), 1);
    EXPECT_EQ(h.board.cellAt(9, 9), 0);
}

struct BadPicture {
    const char* name;
    std::string text;
    // A part of the message to look for, so the wording around it may change without breaking the
    // case.
    const char* reason;
};

std::string rows(int count, const std::string& row = ". . . . . . . . . .\n") {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += row;
    }
    return text;
}

class BoardTextBadTest : public ::testing::TestWithParam<BadPicture> {};

TEST_P(BoardTextBadTest, RefusedWithReasonAndBoardUnchanged) {
    BoardHolder h;
    // The 4 gives a half-finished parse something to destroy. UnknownValue fails in its last row,
    // after nine good empty rows; storing cells while reading would already have cleared column 3,
    // row 3.
    h.board.setCell(3, 3, 4);
    const std::string before = formatBoard(h.board);
    std::string error;
    EXPECT_FALSE(parseBoard(GetParam().text, h.board, error));
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(formatBoard(h.board), before);
}

// Rows are counted from 0: ShortRow puts four good rows first, so the short one is row 4. There
// and in LongRow the number of rows is right, so the row length alone must cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    Pictures, BoardTextBadTest,
    ::testing::Values(BadPicture{"Empty", "", "only 0 rows"}, BadPicture{"NineRows", rows(9), "only 9 rows"},
                      BadPicture{"ElevenRows", rows(11), "more than 10 rows"},
                      BadPicture{"ShortRow", rows(4) + ". . . . . . . . .\n" + rows(5), "row 4 has 9 cells"},
                      BadPicture{"LongRow", ". . . . . . . . . . .\n" + rows(9), "row 0 has 11 cells"},
                      BadPicture{"UnknownValue", rows(9) + ". . . . . . . . . 7\n", "bad cell '7'"},
                      BadPicture{"UnknownLetter", "X . . . . . . . . .\n" + rows(9), "bad cell 'X'"},
                      BadPicture{"UnknownMark", "0! . . . . . . . . .\n" + rows(9), "bad cell '0!'"},
                      BadPicture{"RepeatedMark", "0'' . . . . . . . . .\n" + rows(9), "bad cell"},
                      BadPicture{"TooLongToken", "0'^' . . . . . . . . .\n" + rows(9), "bad cell"},
                      BadPicture{"MarkWithoutValue", "' . . . . . . . . .\n" + rows(9), "bad cell"}),
    CaseName());

}  // namespace
