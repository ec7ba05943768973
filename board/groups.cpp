// Group finding, the pop of a tap and the removal of popped bubbles.
#include "board/board.h"

#include <algorithm>

#include "board/scoring.h"

// Finds the bubbles a tap would pop and takes them off the board, with MarkGroup as the state
// passed between steps. selectAt marks a bomb's surroundings or floods a colour group, countGroup
// keeps the marks only if the group is large enough, and removeMarked then closes the columns over
// whatever is still marked.
void Board::floodMark(int32_t col, int32_t row, int32_t value) {
    if (!onBoard(col, row) || (cell(col, row).marks & MarkGroup) != 0) {
        return;
    }
    // Marking before the recursion ends it: neighbours that look back find the mark and return.
    cell(col, row).marks |= MarkGroup;
    // Left, right, below, above.
    static constexpr int32_t dc[4] = {-1, 1, 0, 0};
    static constexpr int32_t dr[4] = {0, 0, 1, -1};
    for (int i = 0; i < 4; ++i) {
        const int32_t c = col + dc[i];
        const int32_t r = row + dr[i];
        if (cellAt(c, r) == value) {
            floodMark(c, r, value);
        }
    }
}

int32_t Board::countMarked() const {
    int32_t count = 0;
    for (const Cell& c : cells) {
        if ((c.marks & MarkGroup) != 0) {
            ++count;
        }
    }
    return count;
}

void Board::clearGroupMarks() {
    for (Cell& c : cells) {
        c.marks &= ~MarkGroup;
    }
}

int32_t Board::countGroup() {
    const int32_t count = countMarked();
    const int32_t minimum = extreme != 0 ? MinGroupExtreme : MinGroupClassic;
    if (count >= minimum) {
        return count;
    }
    clearGroupMarks();
    return 0;
}

// Clears the marks whatever the count, so a probe leaves none behind, and applies the Extreme
// minimum in both rule sets.
int32_t Board::takeGroupCount() {
    const int32_t count = countMarked();
    clearGroupMarks();
    return count >= MinGroupExtreme ? count : 0;
}

int32_t Board::selectAt(int32_t col, int32_t row) {
    const int32_t v = cellAt(col, row);
    if (v == CellEmpty || v == CellBlack) {
        return 0;
    }
    if (v == CellBomb) {
        int32_t count = 0;
        // Clamping trims the 3 x 3 blast at the edges: a bomb at (0, 0) marks 4 cells, one at (4,
        // 5) marks 9. No minimum applies.
        for (int32_t c = std::max(col - 1, 0); c <= std::min(col + 1, Cols - 1); ++c) {
            for (int32_t r = std::max(row - 1, 0); r <= std::min(row + 1, Rows - 1); ++r) {
                cell(c, r).marks |= MarkGroup;
                ++count;
            }
        }
        return count;
    }
    floodMark(col, row, v);
    return countGroup();
}

void Board::removeMarked() {
    for (int32_t col = 0; col < Cols; ++col) {
        for (int32_t row = Rows - 1; row >= 0; --row) {
            // A marked cell may drop into this row, so test it again after each removal.
            while ((cell(col, row).marks & MarkGroup) != 0) {
                for (int32_t k = row; k >= 1; --k) {
                    cell(col, k) = cell(col, k - 1);
                }
                // The fresh top cell carries no mark, so each pass removes one mark from the
                // column and the while loop must end.
                cell(col, 0) = Cell{CellEmpty, 0};
            }
        }
    }
}
