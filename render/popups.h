// The cells a rising score text touches, and the pass that composes them with the text off-screen.
#pragma once

#include <cstdint>

#include "platform/gfx.h"
#include "render/cell_anim.h"

class Game;

// Cells from one beyond the text on every side, clamped to the board; rows and columns inclusive.
struct PopupCellRange {
    std::int32_t firstCol = 0;
    std::int32_t lastCol = 0;
    std::int32_t firstRow = 0;
    std::int32_t lastRow = 0;
    friend bool operator==(const PopupCellRange&, const PopupCellRange&) = default;
};
PopupCellRange popupCellRange(const ScorePopup& popup);

// Redraws the cells under every live popup on the board surface with the texts over them, copies them to dc
// and clears their redraw marks, so that the dirty pass after it never paints over a text.
void drawPopupPass(Game& game, plat::Dc* dc);
