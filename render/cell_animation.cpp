// The per-tick record updates of the pop, slide and fall animations, and the returns to rest.
#include "game/game.h"

namespace {

constexpr std::int32_t StepPixels = 4;
constexpr std::int32_t MovedThisStep = 2;  // `redraw` of a cell this tick's step has moved

// Puts every record back in its home square, uncropped, and lets `also` finish it.
template <typename Also>
void putRecordsHome(Game& game, Also also) {
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            CellAnim& anim = game.animAt(col, row);
            anim.x = col * CellSize;
            anim.y = row * CellSize;
            anim.crop = 0;
            also(anim);
        }
    }
}

}  // namespace

void Game::advancePopFrames() {
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        // Walking up from the bottom, every cell sinks by the rows its popping neighbours below have lost.
        std::int32_t sunk = 0;
        for (std::int32_t row = Board::Rows - 1; row >= 0; --row) {
            CellAnim& anim = animAt(col, row);
            if (board.isMarked(col, row)) {
                anim.frame += 1;
                anim.redraw = 1;
                anim.crop = anim.frame / 2;
                anim.y = row * CellSize + sunk;
                sunk += anim.crop;
            } else {
                anim.y = row * CellSize + sunk;
                if (sunk != 0) {
                    anim.redraw = 1;
                }
            }
        }
    }
}

bool Game::slideStepClassic() {
    bool moved = false;
    // Column 0 never slides: nothing lies left of it.
    for (std::int32_t col = 1; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            CellAnim& anim = animAt(col, row);
            if (board.isMover(col, row) && anim.redraw != MovedThisStep) {
                anim.x -= StepPixels;
                anim.redraw = MovedThisStep;
                moved = true;
            }
        }
    }
    return moved;
}

bool Game::fallStepExtreme() {
    bool moved = false;
    // The bottom row never falls.
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows - 1; ++row) {
            CellAnim& anim = animAt(col, row);
            if (board.isMover(col, row) && anim.redraw != MovedThisStep) {
                anim.y += StepPixels;
                anim.redraw = MovedThisStep;
                moved = true;
                if (board.cellAt(col, row + 1) < 0) {
                    // The empty cell below stops filling the rows the bubble has entered.
                    animAt(col, row + 1).crop = anim.y - row * CellSize;
                }
            }
        }
    }
    return moved;
}

void Game::applyMoveStep() {
    board.moveStep();
    // The moved bubbles already stand where the last step drew them, now their home squares: nothing to draw.
    putRecordsHome(*this, [](CellAnim& anim) { anim.redraw = 0; });
}

void Game::settleDone() {
    state = StateRepaint;
    nextState = StateIdle;
    stateTick = 0;
    // The repaint tick that follows marks every cell, so `redraw` is left alone.
    putRecordsHome(*this, [](CellAnim& anim) { anim.frame = 0; });
}

void Game::markAllCellsDirty() {
    for (CellAnim& anim : cellAnim) {
        anim.redraw = 1;
    }
}
