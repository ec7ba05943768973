// The animation thread: one tick per state action, its drawing, its transition, and the pause between ticks.
#include "game/game.h"

#include "platform/gfx.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

std::uint32_t animationThreadProc(void* arg) { return static_cast<Game*>(arg)->animationLoop(); }

}  // namespace

void Game::startAnimation() {
    {
        std::lock_guard lock(gameLock);
        animRunning = 1;
        tickPause = 10;
    }
    hAnimThread = plat::createThread(animationThreadProc, this);
}

void Game::stopAnimation() {
    {
        std::lock_guard lock(gameLock);
        animRunning = 0;
    }
    // The lock is free while waiting: the tick under way may need it to finish.
    plat::waitForThread(hAnimThread);
    if (hAnimThread != nullptr) {
        plat::closeThread(hAnimThread);
        hAnimThread = nullptr;
    }
    std::lock_guard lock(gameLock);
    saveAll();
}

std::uint32_t Game::animationLoop() {
    for (;;) {
        {
            std::lock_guard lock(gameLock);
            if (animRunning == 0) {
                return 0;
            }
        }
        const std::int32_t pause = tick();
        plat::sleepMs(static_cast<std::uint32_t>(pause > 0 ? pause : 0));
    }
}

std::int32_t Game::tick() {
    std::lock_guard lock(gameLock);
    bool redraw = popupCount != 0;

    switch (state) {
    case StateIdle:
        tickPause = 10;
        break;
    case StatePopping:
        advancePopFrames();
        redraw = true;
        tickPause = 0;
        break;
    case StateSettling:
        if (extremeMode != 0 ? fallStepExtreme() : slideStepClassic()) {
            redraw = true;
        }
        tickPause = 5;
        break;
    case StateHint:
        hintBlinkStep();
        tickPause = 10;
        break;
    case StateRepaint:
        markAllCellsDirty();
        redraw = true;
        tickPause = 0;
        break;
    case StateGameOver:
        popupCount = 0;
        redraw = false;
        tickPause = 10;
        break;
    case StateLevelUp:
        drawLevelScreen();
        redraw = false;
        tickPause = 200;
        break;
    case StateScoreTable:
        // Keeps the previous tick's pause: 10 ms after a game's end, 50 ms after the title. A game left by New
        // Game in the middle of a pop, whose table was asked for before the title's first tick, would keep the
        // pop's 0 ms and redraw the table without ever pausing: it takes the title's pause instead.
        if (tickPause == 0) {
            tickPause = 50;
        }
        drawScoreTable();
        break;
    case StateTitle:
        drawTitle();
        tickPause = 50;
        break;
    default:
        break;
    }

    if (redraw) {
        plat::Dc* dc = plat::getWindowDc(hwndGame);
        drawBoardFrame(dc);
        if (state == StateRepaint) {
            scoreBar.draw(dc);
        }
        // Whatever this tick drew may have covered the keyboard cursor's cell.
        drawKeyCursor(dc);
        plat::releaseDc(hwndGame, dc);
    }

    switch (state) {
    case StatePopping:
        if (++stateTick >= 20) {
            finishPop();
        }
        break;
    case StateSettling:
        if (++stateTick >= 6) {
            settleStep();
        }
        break;
    case StateHint:
        if (++stateTick > 10) {
            stateTick = 0;
            if (!hintAdvance()) {
                state = StateIdle;
            }
        }
        break;
    case StateRepaint:
        state = nextState;
        if (state == StateIdle) {
            checkpoint();  // at rest again: after a move, the level screen or a repaint
        }
        break;
    case StateLevelUp:
        if (stateTick++ >= 7) {
            if (hbmLevelPicture != nullptr) {
                plat::deleteBitmap(hbmLevelPicture);
                hbmLevelPicture = nullptr;
            }
            stateTick = 0;
            state = StateRepaint;
            nextState = StateIdle;
            levelStartWipe();
        }
        break;
    case StateScoreTable:
    case StateTitle:
        stateTick = 1;
        break;
    default:
        break;
    }

    agePopups();
    reportStatus();
    return tickPause;
}

void Game::finishPop() {
    state = StateRepaint;
    stateTick = 0;
    pushPopup(pendingPoints);
    selCol = -1;
    selRow = -1;

    // The popped cells and everything above them changed; every record goes back to rest.
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        bool aboveGroup = false;
        for (std::int32_t row = Board::Rows - 1; row >= 0; --row) {
            aboveGroup = aboveGroup || board.isMarked(col, row);
            CellAnim& anim = animAt(col, row);
            if (aboveGroup) {
                anim.redraw = 1;
            }
            anim.y = row * CellSize;
            anim.crop = 0;
            anim.frame = 0;
        }
    }
    board.removeMarked();
    scoreBar.addPoints(pendingPoints);
    levelPoints = pointsSum(levelPoints, pendingPoints);
    const bool big = pendingPoints >= (extremeMode != 0 ? 300 : 100);
    playSound(big ? SoundBigPop : SoundPop);

    bool moving = board.markMovers();
    if (!moving) {
        // The level target comes before any refill and before the end-of-game test.
        if (levelPoints >= levelTarget) {
            levelComplete();
            return;
        }
        if (board.needsRefill()) {
            board.refill(colourCount);
            markAllCellsDirty();
        }
        moving = board.markMovers();
    }
    if (moving) {
        nextState = StateSettling;
    } else if (board.noMovesLeft()) {
        enterGameOver();
    } else {
        nextState = StateIdle;
    }
}

void Game::settleStep() {
    stateTick = 0;
    applyMoveStep();
    if (board.needsRefill()) {
        board.refill(colourCount);
        markAllCellsDirty();
    }
    if (board.markMovers()) {
        return;
    }
    if (levelPoints >= levelTarget) {
        levelComplete();
    } else if (board.noMovesLeft()) {
        enterGameOver();
    } else {
        settleDone();
    }
}

void Game::hintBlinkStep() {
    const std::int32_t value = board.cellAt(hintCol, hintRow);
    if (value < 0 || value == CellBlack) {
        return;
    }
    // Squashes through frames 0..5 and back over stateTick 0..10.
    const std::int32_t frame = stateTick <= 5 ? stateTick : 10 - stateTick;
    animAt(hintCol, hintRow).frame = frame > 0 ? frame : 0;
    plat::Dc* dc = plat::getWindowDc(hwndGame);
    drawCell(dc, hintCol, hintRow);
    if (hintCol == cursorCol && hintRow == cursorRow) {
        drawKeyCursor(dc);
    }
    plat::releaseDc(hwndGame, dc);
}

bool Game::hintAdvance() {
    const std::int32_t value = board.cellAt(hintCol, hintRow);
    const auto matches = [&](std::int32_t col, std::int32_t row) {
        return Board::onBoard(col, row) && board.cellAt(col, row) == value;
    };
    // Once the walk has stepped one way on an axis it never turns back on that axis.
    if (matches(hintCol + 1, hintRow) && hintDx >= 0) {
        ++hintCol;
        hintDx = 1;
    } else if (matches(hintCol - 1, hintRow) && hintDx <= 0) {
        --hintCol;
        hintDx = -1;
    } else if (matches(hintCol, hintRow + 1) && hintDy >= 0) {
        ++hintRow;
        hintDy = 1;
    } else if (matches(hintCol, hintRow - 1) && hintDy <= 0) {
        --hintRow;
        hintDy = -1;
    } else {
        return false;
    }
    return true;
}
