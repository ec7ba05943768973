// The board record, its accessors and the random filling of a new board.
#include "board/board.h"

#include <algorithm>

#include "board/file_time.h"

Board::Board(Random& generator) : random(generator), fileTimeNow(systemFileTime) {}

Board::~Board() = default;

int32_t Board::cellAt(int32_t col, int32_t row) const {
    return onBoard(col, row) ? cell(col, row).value : CellEmpty;
}

void Board::getSize(int32_t& outCols, int32_t& outRows) const {
    outCols = cols;
    outRows = rows;
}

void Board::setCell(int32_t col, int32_t row, int32_t value) {
    // Saved games come from a file: a position off the board must not write outside the grid, and a
    // value that is no cell value must not reach the rules or the sprite strips it indexes.
    if (onBoard(col, row) && value >= CellEmpty && value <= CellBomb) {
        cell(col, row).value = value;
    }
}

bool Board::isMarked(int32_t col, int32_t row) const {
    return onBoard(col, row) && (cell(col, row).marks & MarkGroup) != 0;
}

bool Board::isMover(int32_t col, int32_t row) const {
    return onBoard(col, row) && (cell(col, row).marks & MarkMove) != 0;
}

int32_t Board::colourDraw(int32_t colours) {
    // Only five colours exist; any other count would produce black bubbles, bombs or empty cells.
    colours = std::clamp(colours, 1, ColourCount);
    const int32_t v = random.scaled(colours);
    return v == colours ? colours - 1 : v;
}

void Board::fill(int32_t colours) {
    const uint64_t now = fileTimeNow ? fileTimeNow() : systemFileTime();
    random.seed(static_cast<uint32_t>(now & 0xFFFFFFFFu));
    fillFromCurrentState(colours);
}

void Board::fillFromCurrentState(int32_t colours) {
    // Column by column, colour draw before black test: the order fixes which board a seed gives.
    for (int32_t col = 0; col < Cols; ++col) {
        for (int32_t row = 0; row < Rows; ++row) {
            int32_t v = colourDraw(colours);
            if (extreme != 0 && random.scaled(10) == 9) {
                v = CellBlack;
            }
            cell(col, row).value = v;
        }
    }
    dropCounter = 0;
}
