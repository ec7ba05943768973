// The keyboard cursor: white corner brackets inside the cell's square, clear of the yellow selection ring.
#include "game/game.h"
#include "platform/gfx.h"

void Game::drawKeyCursor(plat::Dc* dc) {
    if (!keyCursorShown() || !Board::onBoard(cursorCol, cursorRow)) {
        return;
    }
    constexpr plat::Colour White = plat::rgb(255, 255, 255);
    constexpr std::int32_t Arm = 6;
    constexpr std::int32_t Thick = 2;
    // Pixels 1 to 22 of the square: drawing the cell removes the brackets, and the ring on pixel 0 stays seen.
    const std::int32_t left = cursorCol * CellSize + 1;
    const std::int32_t top = cursorRow * CellSize + 1;
    const std::int32_t right = left + CellSize - 2;
    const std::int32_t bottom = top + CellSize - 2;
    const plat::Rect bars[] = {
        {left, top, left + Arm, top + Thick},         {left, top, left + Thick, top + Arm},
        {right - Arm, top, right, top + Thick},       {right - Thick, top, right, top + Arm},
        {left, bottom - Thick, left + Arm, bottom},   {left, bottom - Arm, left + Thick, bottom},
        {right - Arm, bottom - Thick, right, bottom}, {right - Thick, bottom - Arm, right, bottom},
    };
    for (const plat::Rect& bar : bars) {
        plat::fillRect(dc, bar, White);
    }
}
