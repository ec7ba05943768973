// The 10 x 10 board of bubbles and every rule that reads or changes it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "board/cell.h"
#include "board/random.h"

class Board {
public:
    static constexpr int32_t Cols = 10;
    static constexpr int32_t Rows = 10;
    static constexpr int32_t CellCount = Cols * Rows;

    // Draws come from the game's one generator, so a seeded generator replays whole games.
    explicit Board(Random& generator);
    virtual ~Board();

    uint8_t extreme = 1;  // 0 Classic, 1 Extreme
    int32_t cols = Cols;
    int32_t rows = Rows;
    int32_t dropCounter = 0;  // Extreme refill bubbles since the last fill; every 30th is a bomb
    std::array<Cell, CellCount> cells{};  // column-major: cell (col, row) is cells[col * 10 + row]

    Random& random;
    // Seeds fill(); the host clock by default, the device clock or a fixed time when injected.
    std::function<uint64_t()> fileTimeNow;

    static bool onBoard(int32_t col, int32_t row) { return col >= 0 && col < Cols && row >= 0 && row < Rows; }

    // Model.
    int32_t cellAt(int32_t col, int32_t row) const;  // CellEmpty off the board
    void getSize(int32_t& outCols, int32_t& outRows) const;
    void setCell(int32_t col, int32_t row, int32_t value);  // value only; ignored off the board or if not -1..6
    bool isMarked(int32_t col, int32_t row) const;
    bool isMover(int32_t col, int32_t row) const;
    void fill(int32_t colours);  // seeds the generator from fileTimeNow, then fillFromCurrentState
    void fillFromCurrentState(int32_t colours);

    // Groups and popping.
    void floodMark(int32_t col, int32_t row, int32_t value);
    int32_t countGroup();
    int32_t takeGroupCount();
    int32_t selectAt(int32_t col, int32_t row);
    void removeMarked();

    // Settling and refill.
    bool markMovers();
    void moveStep();
    bool needsRefill() const;
    void refill(int32_t colours);

    // Move search.
    bool noMovesLeft();
    int32_t trySwap(int32_t c1, int32_t r1, int32_t c2, int32_t r2);
    void swapCells(int32_t c1, int32_t r1, int32_t c2, int32_t r2);
    bool findHint(int32_t& col, int32_t& row);
    // The same search drawing from another generator: a daily game keeps the board's for its fills and refills.
    bool findHint(Random& from, int32_t& col, int32_t& row);
    // Per cell, the size of its group of one colour (0 for an empty cell, a black bubble or a bomb): what floodMark
    // and countMarked find on a board without marks, read from the values alone.
    std::array<int32_t, CellCount> groupSizes() const;

    // Direct access for the rules and tools; the position must lie on the board.
    Cell& cell(int32_t col, int32_t row) { return cells[static_cast<size_t>(col * Rows + row)]; }
    const Cell& cell(int32_t col, int32_t row) const { return cells[static_cast<size_t>(col * Rows + row)]; }

private:
    int32_t colourDraw(int32_t colours);
    int32_t countMarked() const;
    void clearGroupMarks();
    bool noMovesLeftClassic() const;
    bool noMovesLeftExtreme();
    bool noMovesLeftExtremeUnmarked() const;
    bool hasGroupMarks() const;
};
