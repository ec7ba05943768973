// Settling after a pop: which bubbles move, one step of the move, and the bubbles that come in.
#include "board/board.h"

namespace {
constexpr int32_t BombEvery = 30;  // every 30th bubble dropped in is a bomb

// One cell of a scan that starts at the end the bubbles move towards: a bubble moves once an empty
// cell has been seen before it.
void markMover(Cell& c, bool& gap, bool& any) {
    c.marks &= ~MarkMove;
    if (c.value == CellEmpty) {
        gap = true;
    } else if (gap) {
        c.marks |= MarkMove;
        any = true;
    }
}

}  // namespace

bool Board::markMovers() {
    bool any = false;
    if (extreme != 0) {
        // Every bubble above the lowest empty cell of its column falls.
        for (int32_t col = 0; col < Cols; ++col) {
            bool gap = false;
            for (int32_t row = Rows - 1; row >= 0; --row) {
                markMover(cell(col, row), gap, any);
            }
        }
    } else {
        // Every bubble right of the first empty cell of its row slides left.
        for (int32_t row = 0; row < Rows; ++row) {
            bool gap = false;
            for (int32_t col = 0; col < Cols; ++col) {
                markMover(cell(col, row), gap, any);
            }
        }
    }
    return any;
}

void Board::moveStep() {
    if (extreme != 0) {
        // Bottom to top, so a whole stack above a hole drops one row in one step.
        for (int32_t col = 0; col < Cols; ++col) {
            for (int32_t row = Rows - 2; row >= 0; --row) {
                if ((cell(col, row).marks & MarkMove) != 0) {
                    cell(col, row + 1) = cell(col, row);
                    cell(col, row) = Cell{CellEmpty, 0};
                }
            }
        }
        return;
    }
    // Left to right, so a run of bubbles shifts as a block. Column 0 has nowhere to go: a mover left
    // there by a previous step (or by a switch of rule set) stays put instead of leaving the grid.
    for (int32_t row = 0; row < Rows; ++row) {
        for (int32_t col = 1; col < Cols; ++col) {
            if ((cell(col, row).marks & MarkMove) != 0) {
                cell(col - 1, row) = cell(col, row);
                cell(col, row) = Cell{CellEmpty, 0};
            }
        }
    }
}

bool Board::needsRefill() const {
    if (extreme != 0) {
        for (int32_t col = 0; col < Cols; ++col) {
            if (cell(col, 0).value == CellEmpty) {
                return true;
            }
        }
        return false;
    }
    for (int32_t row = 0; row < Rows; ++row) {
        if (cell(Cols - 1, row).value != CellEmpty) {
            return false;
        }
    }
    return true;
}

void Board::refill(int32_t colours) {
    if (extreme == 0) {
        // A whole new right-hand column, colours only.
        for (int32_t row = 0; row < Rows; ++row) {
            cell(Cols - 1, row).value = colourDraw(colours);
        }
        return;
    }
    for (int32_t col = 0; col < Cols; ++col) {
        if (cell(col, 0).value != CellEmpty) {
            continue;
        }
        // Both draws are made even for the bubble that becomes a bomb, keeping the sequence fixed.
        int32_t v = colourDraw(colours);
        if (random.scaled(7) == 6) {
            v = CellBlack;
        }
        ++dropCounter;
        if (dropCounter >= BombEvery) {
            dropCounter = 0;
            v = CellBomb;
        }
        cell(col, 0).value = v;
    }
}
