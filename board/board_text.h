// A plain-text picture of a board, used by the tests and the simulator.
//
// Ten lines, row 0 first, ten tokens each separated by single spaces: "." empty, "0".."4" colours,
// "B" black, "*" bomb; a token is followed by "'" when the cell carries MarkGroup and "^" for MarkMove.
#pragma once

#include <string>
#include <string_view>

#include "board/board.h"

std::string formatBoard(const Board& board);

// Reads a picture into the board's values and marks. Blank lines and extra spaces are allowed.
// On a malformed picture returns false with a one-line reason and leaves the board unchanged.
bool parseBoard(std::string_view text, Board& board, std::string& error);
