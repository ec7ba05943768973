// The end-of-game test, the Extreme swap and the hint search; every probe leaves the board as it found it.
#include "board/board.h"

#include <cstdlib>
#include <utility>

namespace {
constexpr int HintTries = 11;
}

bool Board::noMovesLeft() { return extreme != 0 ? noMovesLeftExtreme() : noMovesLeftClassic(); }

bool Board::noMovesLeftClassic() const {
    for (int32_t col = 0; col < Cols; ++col) {
        for (int32_t row = 0; row < Rows; ++row) {
            const int32_t v = cellAt(col, row);
            if (v != CellEmpty && (cellAt(col, row + 1) == v || cellAt(col + 1, row) == v)) {
                return false;
            }
        }
    }
    return true;
}

bool Board::noMovesLeftExtreme() {
    for (int32_t col = 0; col < Cols; ++col) {
        for (int32_t row = 0; row < Rows; ++row) {
            const int32_t v = cellAt(col, row);
            if (v == CellBomb) {
                return false;
            }
            if (isColour(v)) {
                floodMark(col, row, v);
                if (takeGroupCount() > 0) {
                    return false;
                }
            }
        }
    }
    for (int32_t col = 0; col < Cols; ++col) {
        for (int32_t row = 0; row < Rows; ++row) {
            if (col + 1 < Cols && trySwap(col, row, col + 1, row) == 2) {
                return false;
            }
            if (row + 1 < Rows && trySwap(col, row, col, row + 1) == 2) {
                return false;
            }
        }
    }
    return true;
}

int32_t Board::trySwap(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    // 64-bit so that coordinates far off the board cannot overflow the distance.
    const int64_t distance = std::llabs(int64_t{c1} - c2) + std::llabs(int64_t{r1} - r2);
    if (distance > 1) {
        return 0;
    }
    const int32_t p = cellAt(c1, r1);
    const int32_t q = cellAt(c2, r2);
    if (p == CellEmpty || q == CellEmpty || p == CellBlack || q == CellBlack || p == q) {
        return 0;
    }
    cell(c1, r1).value = q;
    cell(c2, r2).value = p;
    int32_t t = 0;
    // A bomb's new place makes no group; only the coloured bubble's new place is tested.
    if (q != CellBomb) {
        floodMark(c1, r1, q);
        t = takeGroupCount();
    }
    if (p != CellBomb) {
        floodMark(c2, r2, p);
        t += takeGroupCount();
    }
    cell(c1, r1).value = p;
    cell(c2, r2).value = q;
    return t > 0 ? 2 : 1;
}

void Board::swapCells(int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    if (!onBoard(c1, r1) || !onBoard(c2, r2)) {
        return;
    }
    std::swap(cell(c1, r1).value, cell(c2, r2).value);
}

bool Board::findHint(int32_t& col, int32_t& row) {
    for (int tryNo = 0; tryNo < HintTries; ++tryNo) {
        col = random.scaled(Cols);
        row = random.scaled(Rows);
        const int32_t v = cellAt(col, row);
        if (isColour(v)) {
            floodMark(col, row, v);
            if (takeGroupCount() > 0) {
                return true;
            }
        }
    }
    return false;
}
