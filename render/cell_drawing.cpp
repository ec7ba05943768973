// Drawing one cell from its record, and the drawing of one animation tick.
#include "game/game.h"
#include "render/popups.h"

void Game::drawCell(plat::Dc* dc, std::int32_t col, std::int32_t row) {
    if (!Board::onBoard(col, row)) {
        return;
    }
    const std::int32_t value = board.cellAt(col, row);
    const std::int32_t right = board.cellAt(col + 1, row);
    const std::int32_t above = board.cellAt(col, row - 1);
    const CellAnim& anim = animAt(col, row);
    const std::int32_t homeX = col * CellSize;
    const std::int32_t homeY = row * CellSize;

    if (value < 0 || value >= static_cast<std::int32_t>(std::size(sprites))) {
        // An empty cell leaves out the rows a bubble falling into it already covers.
        plat::fillBlack(dc, {anim.x, anim.y + anim.crop, anim.x + CellSize, anim.y + CellSize});
        return;
    }
    sprites[value].draw(dc, anim.x, anim.y, anim.frame, anim.crop);

    // A moving bubble paints only its own 24 x 24; these fills clear what it leaves behind when no
    // neighbour will paint over it.
    if (homeX - anim.x > 0 && right < 0) {
        plat::fillBlack(dc, {anim.x + CellSize, anim.y, homeX + CellSize, anim.y + CellSize});
    }
    if (above < 0 && anim.y - homeY >= 1) {
        plat::fillBlack(dc, {anim.x, homeY, anim.x + CellSize, anim.y + anim.crop});
    }
}

void Game::drawBoardFrame(plat::Dc* dc) {
    if (popupCount > 0) {
        drawPopupPass(*this, dc);
    }
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            CellAnim& anim = animAt(col, row);
            if (anim.redraw != 0) {
                drawCell(dc, col, row);
                anim.redraw = 0;
            }
        }
    }
}
