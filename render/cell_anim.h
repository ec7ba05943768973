// Per-cell drawing records and the rising +N score texts.
#pragma once

#include <cstdint>

// Where a cell's sprite stands and what it shows; one per cell, column-major (col * 10 + row).
struct CellAnim {
    std::int32_t frame = 0;   // sprite strip frame, 0 (resting) to 19
    std::int32_t x = 0;       // top-left pixel of the sprite on the board
    std::int32_t y = 0;
    std::int32_t redraw = 0;  // 0 nothing, 1 draw at the next pass, 2 moved by this tick's step, not drawn yet
    std::int32_t crop = 0;    // rows cut from the top
};

// A floating "+N" over the tapped cell.
struct ScorePopup {
    std::int32_t x = 0;       // left edge of the text
    std::int32_t y = 0;       // top of the text at age 0
    std::int32_t points = 0;
    std::int32_t width = 0;   // 9 pixels per character, the "+" included
    std::int32_t age = 0;     // ticks lived; drawn 2 * age pixels above y
};
