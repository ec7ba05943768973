// Stylus, paint and timer handling on the main thread: pops, Extreme selection and swaps, the title screen.
#include "game/game.h"

#include <mutex>

#include "board/scoring.h"
#include "platform/gfx.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

constexpr std::int32_t BoardBottom = 240;
constexpr std::uint32_t IdlePollMs = 50;
constexpr std::int32_t IdlePollLimit = 101;

bool dropsWaitingTap(std::int32_t state) {
    return state == StateGameOver || state == StateLevelUp || state == StateScoreTable;
}

// Hands a marked group of n cells to the animation thread.
void startPop(Game& game, std::int32_t n) {
    game.pendingPoints = popPoints(n, game.extremeMode != 0);
    game.playSound(SoundTap);
    game.stateTick = 1;
    game.state = StatePopping;
}

}  // namespace

plat::LResult Game::onStylusDown(plat::LParam position) {
    const plat::Point p = plat::unpackPoint(position);
    std::unique_lock lock(gameLock);
    if (watching) {
        return 0;
    }
    hideKeyCursor();
    return stylusPress(lock, p);
}

plat::LResult Game::stylusPress(std::unique_lock<std::mutex>& lock, plat::Point p) {
    if (state == StateTitle) {
        titleButtons(p.x, p.y, true);
        return 0;
    }
    if (state == StateGameOver) {
        lock.unlock();
        recordScore();
        return 0;
    }
    if (state == StateHint) {
        // Not redrawn here: the cell's next redraw shows it at rest.
        if (Board::onBoard(hintCol, hintRow)) {
            animAt(hintCol, hintRow).frame = 0;
        }
        state = StateIdle;
    }

    // A tap while the board is busy is carried out once it is idle again; the lock is free between looks.
    for (std::int32_t pauses = 0; state != StateIdle;) {
        if (dropsWaitingTap(state)) {
            return 0;
        }
        lock.unlock();
        plat::sleepMs(IdlePollMs);
        lock.lock();
        if (++pauses == IdlePollLimit) {
            return 0;
        }
    }

    if (p.y >= BoardBottom) {
        return 0;
    }
    const std::int32_t col = p.x / CellSize;
    const std::int32_t row = p.y / CellSize;
    recordMove(replay::MoveKind::Tap, col, row);
    if (extremeMode != 0) {
        extremeTap(col, row);
        return 0;
    }
    selCol = col;
    selRow = row;
    const std::int32_t n = board.selectAt(col, row);
    if (n >= 2) {
        startPop(*this, n);
    }
    return 0;
}

void Game::extremeTap(std::int32_t col, std::int32_t row) {
    if (col == selCol && row == selRow) {
        // The selection stays until the pop ends: the popup rises over it.
        const std::int32_t n = board.selectAt(col, row);
        if (n >= 2) {
            startPop(*this, n);
        }
        return;
    }
    const std::int32_t result = board.trySwap(col, row, selCol, selRow);
    if (result != 0) {
        animateSwap(result, col, row, selCol, selRow);
        return;
    }
    plat::Dc* dc = plat::getWindowDc(hwndGame);
    drawCell(dc, selCol, selRow);
    selCol = col;
    selRow = row;
    drawSelectionFrame(dc);
    plat::releaseDc(hwndGame, dc);
}

plat::LResult Game::onStylusMove(plat::LParam position) {
    const plat::Point p = plat::unpackPoint(position);
    std::lock_guard lock(gameLock);
    if (!watching) {
        stylusDrag(p);
    }
    return 0;
}

void Game::stylusDrag(plat::Point p) {
    if (extremeMode == 0 || state != StateIdle || p.y >= BoardBottom) {
        return;
    }
    const std::int32_t col = p.x / CellSize;
    const std::int32_t row = p.y / CellSize;
    if (selCol < 0 || (col == selCol && row == selRow)) {
        return;
    }
    // The swap clears the selection, so one drag makes at most one swap.
    const std::int32_t result = board.trySwap(col, row, selCol, selRow);
    if (result != 0) {
        recordMove(replay::MoveKind::Drag, col, row);
        animateSwap(result, col, row, selCol, selRow);
    }
}

plat::LResult Game::onStylusUp(plat::LParam position) {
    const plat::Point p = plat::unpackPoint(position);
    std::lock_guard lock(gameLock);
    if (watching) {
        return 0;
    }
    if (state == StateTitle) {
        titleButtons(p.x, p.y, false);
    } else if (state == StateScoreTable) {
        toggleTitleAndScores();
    }
    return 0;
}

void Game::titleButtons(std::int32_t x, std::int32_t y, bool pressed) {
    const bool inClassic = ClassicButton.contains({x, y});
    const bool inExtreme = ExtremeButton.contains({x, y});
    leftButtonDown = inClassic && pressed ? 1 : 0;
    rightButtonDown = inExtreme && pressed ? 1 : 0;
    showTitleButtons();

    if (pressed) {
        return;
    }
    // The release decides: pressing one button and releasing on the other starts the other rule set.
    if (inClassic || inExtreme) {
        extremeMode = inExtreme ? 1 : 0;
        newGame();
    } else {
        toggleTitleAndScores();
    }
}

void Game::showTitleButtons() {
    plat::Dc* dc = plat::getWindowDc(hwndGame);
    plat::Dc* memory = plat::createMemoryDc(dc);
    // The unpressed look is the title picture's own pixels at the button's place.
    const auto showButton = [&](const plat::Rect& area, bool down, plat::Bitmap* downPicture) {
        plat::selectBitmap(memory, down ? downPicture : hbmTitle);
        plat::bitBlt(dc, area.left, area.top, area.width(), area.height(), memory, down ? 0 : area.left,
                     down ? 0 : area.top);
    };
    showButton(ClassicButton, leftButtonDown != 0, hbmTitleLeftDown);
    showButton(ExtremeButton, rightButtonDown != 0, hbmTitleRightDown);
    plat::selectBitmap(memory, nullptr);
    plat::deleteDc(memory);
    plat::releaseDc(hwndGame, dc);
}

void Game::commandNewGame() {
    std::lock_guard lock(gameLock);
    // The game left here stays the last one played, unfinished, as it stands.
    if ((state & (StateTitle | StateScoreTable | StateGameOver)) == 0) {
        keepRecording();
    }
    plat::setTimer(hwndGame, ScreenCycleTimer, ScreenCycleTimerMs);
    state = StateTitle;
    cursorCol = -1;  // the title covers the board, brackets and all
    cursorRow = -1;
    leftButtonDown = 0;
    stateTick = 0;
    rightButtonDown = 0;
    hideRulesButton(true);
    checkpoint();  // the game left is not resumed
}

void Game::toggleTitleAndScores() {
    if (state == StateScoreTable) {
        stateTick = 0;
        state = StateTitle;
    } else if (state == StateTitle) {
        extremeMode = extremeMode != 0 ? 0 : 1;
        stateTick = 0;
        state = StateScoreTable;
    } else {
        return;
    }
    plat::setTimer(hwndGame, ScreenCycleTimer, ScreenCycleTimerMs);
}

plat::LResult Game::onPaint() {
    plat::Dc* paintDc = plat::beginPaint(hwndGame);
    {
        std::lock_guard lock(gameLock);
        switch (state) {
        case StateScoreTable:
        case StateTitle:
            stateTick = 0;
            break;
        case StateGameOver:
            redrawAllWithOverlay();
            break;
        case StateIdle:
        case StatePopping:
        case StateSettling:
        case StateHint:
            nextState = state;
            state = StateRepaint;
            break;
        default:
            // The level screen redraws on every tick; a repaint under way covers the request.
            break;
        }
    }
    plat::endPaint(hwndGame, paintDc);
    return 0;
}

void Game::onTimer(std::uintptr_t id) {
    std::unique_lock lock(gameLock);
    if (id == PlaybackTimer) {
        playbackStep(lock);
    } else if (id == HintTimer) {
        std::int32_t col = 0;
        std::int32_t row = 0;
        // A replay places each move in the generator itself: a hint while watching would only show off-pace.
        if (state == StateIdle && !watching && findHintRecorded(col, row)) {
            hintCol = col;
            hintRow = row;
            hintDx = 0;
            stateTick = 0;
            hintDy = 0;
            state = StateHint;
        }
    } else if (id == NameEntryTimer) {
        plat::killTimer(hwndGame, NameEntryTimer);
        lock.unlock();
        recordScore();
    } else if (id == ScreenCycleTimer) {
        toggleTitleAndScores();
    }
}
