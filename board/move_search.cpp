// The end-of-game test, the Extreme swap and the hint search; every probe leaves the board as it found it.
#include "board/board.h"

#include <array>
#include <bitset>
#include <cstdlib>
#include <utility>

#include "board/scoring.h"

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

namespace {

using Values = std::array<int8_t, Board::CellCount>;

// The size of the group of one colour at `start`, counted up to `enough`: a flood over a copy of the values.
int32_t groupSize(const Values& values, int32_t start, int32_t enough) {
    const int8_t v = values[size_t(start)];
    std::array<uint8_t, Board::CellCount> stack{};
    std::bitset<Board::CellCount> seen;
    int32_t top = 0;
    int32_t count = 0;
    stack[size_t(top++)] = uint8_t(start);
    seen.set(size_t(start));
    while (top > 0 && count < enough) {
        const int32_t i = stack[size_t(--top)];
        ++count;
        const int32_t col = i / Board::Rows;
        const int32_t row = i % Board::Rows;
        const int32_t next[4] = {col > 0 ? i - Board::Rows : -1, col + 1 < Board::Cols ? i + Board::Rows : -1,
                                 row + 1 < Board::Rows ? i + 1 : -1, row > 0 ? i - 1 : -1};
        for (const int32_t n : next) {
            if (n >= 0 && !seen.test(size_t(n)) && values[size_t(n)] == v) {
                seen.set(size_t(n));
                stack[size_t(top++)] = uint8_t(n);
            }
        }
    }
    return count;
}

}  // namespace

bool Board::hasGroupMarks() const {
    for (const Cell& c : cells) {
        if ((c.marks & MarkGroup) != 0) {
            return true;
        }
    }
    return false;
}

std::array<int32_t, Board::CellCount> Board::groupSizes() const {
    Values values{};
    for (int32_t i = 0; i < CellCount; ++i) {
        values[size_t(i)] = static_cast<int8_t>(cells[size_t(i)].value);
    }
    std::array<int32_t, CellCount> sizes{};
    std::bitset<CellCount> labelled;
    std::array<uint8_t, CellCount> members;
    for (int32_t i = 0; i < CellCount; ++i) {
        if (labelled.test(size_t(i)) || !isColour(values[size_t(i)])) {
            continue;
        }
        // Label the whole group, then give every member its size.
        int32_t n = 0;
        int32_t done = 0;
        members[size_t(n++)] = uint8_t(i);
        labelled.set(size_t(i));
        while (done < n) {
            const int32_t j = members[size_t(done++)];
            const int32_t col = j / Rows;
            const int32_t row = j % Rows;
            const int32_t next[4] = {col > 0 ? j - Rows : -1, col + 1 < Cols ? j + Rows : -1,
                                     row + 1 < Rows ? j + 1 : -1, row > 0 ? j - 1 : -1};
            for (const int32_t k : next) {
                if (k >= 0 && !labelled.test(size_t(k)) && values[size_t(k)] == values[size_t(i)]) {
                    labelled.set(size_t(k));
                    members[size_t(n++)] = uint8_t(k);
                }
            }
        }
        for (int32_t m = 0; m < n; ++m) {
            sizes[members[size_t(m)]] = n;
        }
    }
    return sizes;
}

// The same answer as the probes below, without marking anything: any bomb, any group of 3, or any swap of
// neighbours that makes one. The probes' answer depends on marks already on the board, so only an unmarked
// board takes this way (the game runs the test on a settled board, which is always unmarked).
bool Board::noMovesLeftExtremeUnmarked() const {
    Values values{};
    for (int32_t i = 0; i < CellCount; ++i) {
        values[size_t(i)] = static_cast<int8_t>(cells[size_t(i)].value);
        if (values[size_t(i)] == CellBomb) {
            return false;
        }
    }
    for (const int32_t size : groupSizes()) {
        if (size >= MinGroupExtreme) {
            return false;
        }
    }
    // As trySwap: two different values, neither empty nor black (and no bomb is left by now), each tested at its
    // new place.
    const auto swapMakesGroup = [&values](int32_t a, int32_t b) {
        const int8_t p = values[size_t(a)];
        const int8_t q = values[size_t(b)];
        if (p == CellEmpty || q == CellEmpty || p == CellBlack || q == CellBlack || p == q) {
            return false;
        }
        std::swap(values[size_t(a)], values[size_t(b)]);
        const bool made = groupSize(values, a, MinGroupExtreme) >= MinGroupExtreme ||
                          groupSize(values, b, MinGroupExtreme) >= MinGroupExtreme;
        std::swap(values[size_t(a)], values[size_t(b)]);
        return made;
    };
    for (int32_t col = 0; col < Cols; ++col) {
        for (int32_t row = 0; row < Rows; ++row) {
            const int32_t i = col * Rows + row;
            if ((col + 1 < Cols && swapMakesGroup(i, i + Rows)) || (row + 1 < Rows && swapMakesGroup(i, i + 1))) {
                return false;
            }
        }
    }
    return true;
}

bool Board::noMovesLeftExtreme() {
    if (!hasGroupMarks()) {
        return noMovesLeftExtremeUnmarked();
    }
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

bool Board::findHint(int32_t& col, int32_t& row) { return findHint(random, col, row); }

bool Board::findHint(Random& from, int32_t& col, int32_t& row) {
    for (int tryNo = 0; tryNo < HintTries; ++tryNo) {
        col = from.scaled(Cols);
        row = from.scaled(Rows);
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
