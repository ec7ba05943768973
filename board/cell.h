// One square of the board: what occupies it and the marks the rules leave on it.
#pragma once

#include <cstdint>

// Cell values. 0 to 4 are the five bubble colours (also the sprite strip index).
constexpr int32_t CellEmpty = -1;
constexpr int32_t CellBlack = 5;
constexpr int32_t CellBomb = 6;
constexpr int32_t ColourCount = 5;

// Mark bits of Cell::marks.
constexpr int32_t MarkGroup = 1;  // part of the group about to pop, or visited by a group search
constexpr int32_t MarkMove = 2;   // moves one step in the next settling step

struct Cell {
    int32_t value = 0;
    int32_t marks = 0;
};

inline bool isColour(int32_t value) { return value >= 0 && value < ColourCount; }
