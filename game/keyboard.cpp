// Keys as the handheld's direction pad and action button: title choice, the keyboard cursor, taps and drags.
#include "game/game.h"

#include <algorithm>
#include <mutex>

#include "platform/gfx.h"
#include "platform/window.h"

namespace {

bool isAction(std::uint32_t key) { return key == plat::KeyReturn || key == plat::KeySpace; }

// The step of an arrow key, or none.
bool arrowStep(std::uint32_t key, std::int32_t& dc, std::int32_t& dr) {
    dc = key == plat::KeyLeft ? -1 : key == plat::KeyRight ? 1 : 0;
    dr = key == plat::KeyUp ? -1 : key == plat::KeyDown ? 1 : 0;
    return dc != 0 || dr != 0;
}

plat::Point middleOf(const plat::Rect& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
plat::Point middleOfCell(std::int32_t col, std::int32_t row) {
    return {col * CellSize + CellSize / 2, row * CellSize + CellSize / 2};
}

// Main-thread drawing of the brackets happens only while the cells are at rest; in the animated states the tick
// that redraws the board draws them too.
bool cellsAtRest(std::int32_t state) { return state == StateIdle || state == StateHint; }

// The title: Left and Right choose a rule set (its button shows pressed), the action key starts it as a release
// on that button would. With nothing chosen yet the action key first chooses Classic.
bool titleKey(Game& game, std::uint32_t key) {
    if (isAction(key) && (game.leftButtonDown != 0 || game.rightButtonDown != 0)) {
        const plat::Point p = middleOf(game.rightButtonDown != 0 ? ExtremeButton : ClassicButton);
        game.titleButtons(p.x, p.y, false);
        return true;
    }
    if (key != plat::KeyLeft && key != plat::KeyRight && !isAction(key)) {
        return false;
    }
    game.leftButtonDown = key == plat::KeyRight ? 0 : 1;
    game.rightButtonDown = key == plat::KeyRight ? 1 : 0;
    game.showTitleButtons();
    // A player choosing gets the full five seconds before the score table takes the screen.
    plat::setTimer(game.hwndGame, ScreenCycleTimer, ScreenCycleTimerMs);
    return true;
}

}  // namespace

bool Game::onKeyDown(std::uint32_t key, bool shift) {
    std::unique_lock lock(gameLock);
    if (watching) {
        // Escape ends the watching, Right and Left double and halve the pace, End shows the end at once; every other
        // key is taken and does nothing.
        if (key == plat::KeyEscape) {
            plat::postMessage(hwndGame, plat::MsgClose, 0, 0);
        } else if (key == plat::KeyRight || key == plat::KeyLeft) {
            changePlaybackSpeed(key == plat::KeyRight);
        } else if (key == plat::KeyEnd) {
            skipPlayback();
        }
        return true;
    }
    if (state == StateTitle) {
        return titleKey(*this, key);
    }
    if (state == StateScoreTable) {
        if (!isAction(key)) {
            return false;
        }
        toggleTitleAndScores();
        return true;
    }
    if (state == StateGameOver) {
        if (!isAction(key)) {
            return false;
        }
        stylusPress(lock, {0, 0});  // as a tap on the game-over picture: the name entry at once
        return true;
    }

    std::int32_t dc = 0;
    std::int32_t dr = 0;
    const bool arrow = arrowStep(key, dc, dr);
    if (!arrow && !isAction(key)) {
        return false;
    }
    if (state == StateLevelUp) {
        return true;  // no board to point at; taps are dropped there too
    }
    if (cursorCol < 0) {
        // The first key only shows the cursor: on the Extreme selection, else where it was last.
        const bool selection = extremeMode != 0 && Board::onBoard(selCol, selRow);
        moveKeyCursor(selection ? selCol : cursorLastCol, selection ? selRow : cursorLastRow);
        return true;
    }
    if (isAction(key)) {
        stylusPress(lock, middleOfCell(cursorCol, cursorRow));
    } else {
        const std::int32_t col = std::clamp(cursorCol + dc, 0, Board::Cols - 1);
        const std::int32_t row = std::clamp(cursorRow + dr, 0, Board::Rows - 1);
        if (col == cursorCol && row == cursorRow) {
            return true;
        }
        // Shift+arrow on the selected bubble drags it onto the neighbour; the cursor follows as the stylus would.
        if (shift && extremeMode != 0 && cursorCol == selCol && cursorRow == selRow) {
            stylusDrag(middleOfCell(col, row));
        }
        moveKeyCursor(col, row);
    }
    // A selection frame or a swap drawn on the cursor's cell covered the brackets.
    if (lock.owns_lock() && keyCursorShown() && cellsAtRest(state)) {
        plat::Dc* windowDc = plat::getWindowDc(hwndGame);
        drawKeyCursor(windowDc);
        plat::releaseDc(hwndGame, windowDc);
    }
    return true;
}

void Game::moveKeyCursor(std::int32_t col, std::int32_t row) {
    if (keyCursorShown() && cellsAtRest(state)) {
        // Redrawing the cell removes the brackets; the selection ring on it is drawn again.
        plat::Dc* dc = plat::getWindowDc(hwndGame);
        drawCell(dc, cursorCol, cursorRow);
        if (extremeMode != 0 && cursorCol == selCol && cursorRow == selRow) {
            drawSelectionFrame(dc);
        }
        plat::releaseDc(hwndGame, dc);
    } else if (keyCursorShown() && Board::onBoard(cursorCol, cursorRow)) {
        // The board is moving: the next tick draws the cell with the others, never a cell half-way.
        CellAnim& anim = animAt(cursorCol, cursorRow);
        anim.redraw = anim.redraw == 0 ? 1 : anim.redraw;
    }
    cursorCol = col;
    cursorRow = row;
    if (col < 0) {
        return;
    }
    cursorLastCol = col;
    cursorLastRow = row;
    if (keyCursorShown() && cellsAtRest(state)) {
        plat::Dc* dc = plat::getWindowDc(hwndGame);
        drawKeyCursor(dc);
        plat::releaseDc(hwndGame, dc);
    }
}

void Game::hideKeyCursor() {
    if (cursorCol >= 0) {
        moveKeyCursor(-1, -1);
    }
}
