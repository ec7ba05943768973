// Starting a game, finishing a level, continuing a saved game, and the score bar's setters.
#include "game/game.h"

#include "platform/gfx.h"

void ScoreBar::setTarget(std::int32_t n) { target = n; }
void ScoreBar::setBarPoints(std::int32_t n) { barPoints = n; }
void ScoreBar::addPoints(std::int32_t n) {
    barPoints = pointsSum(barPoints, n);
    shownTotal = pointsSum(shownTotal, n);
}
void ScoreBar::setShownTotal(std::int32_t n) { shownTotal = n; }

void Game::newGame() {
    gameOverHandled = 0;
    board.extreme = extremeMode;
    resetCellAnims();
    clearPopups();
    levelPoints = 0;
    totalPoints = 0;
    scoreBar.setBarPoints(0);
    scoreBar.setShownTotal(0);
    playSound(SoundNewGame);
    hideRulesButton(false);
    dailyDate = dailyDateOfNextGame;
    dailyDateOfNextGame = 0;
    if (!watching) {
        recorder.startGame(extremeMode != 0, dailyDate);
    }
    level = 0;
    levelComplete();
}

void Game::levelComplete() {
    // Level pictures are shown rarely, so each is decoded when its level starts and dropped when its screen ends.
    plat::Dc* windowDc = plat::getWindowDc(hwndGame);
    plat::Dc* reference = plat::createMemoryDc(windowDc);
    ImageLoader loader;
    loader.loadImage(reference, ImageLevelBase + static_cast<std::uint32_t>(level % 3), plat::ResType::Image,
                     appInstance);
    plat::deleteDc(reference);
    plat::releaseDc(hwndGame, windowDc);
    if (hbmLevelPicture != nullptr) {
        // A level screen abandoned for the title never reached its end, where the picture is dropped.
        plat::deleteBitmap(hbmLevelPicture);
    }
    hbmLevelPicture = loader.hbm;

    // The new board is in place before the state says so: the loop only reads it from StateLevelUp on.
    board.fill(colourCount);
    stateTick = 1;
    state = StateLevelUp;
    cursorCol = -1;  // the level screen covers the board; the next arrow key brings the cursor back
    cursorRow = -1;
    totalPoints = pointsSum(totalPoints, levelPoints);
    levelPoints = 0;
    level += 1;
    levelTarget = levelTargetFor(extremeMode, level);
    scoreBar.setTarget(levelTarget);
    scoreBar.setBarPoints(0);
}

void Game::takeUpGame() {
    gameOverHandled = 0;
    board.extreme = extremeMode;
    resetCellAnims();
    clearPopups();
    levelTarget = levelTargetFor(extremeMode, level);
    scoreBar.setTarget(levelTarget);
    scoreBar.setBarPoints(levelPoints);
    scoreBar.setShownTotal(pointsSum(totalPoints, levelPoints));
    stateTick = 0;
}

void Game::resumeGame() {
    takeUpGame();
    hideRulesButton(false);
    state = StateIdle;
    // Reading the saved game deleted it: the checkpoint goes back before the wipe's pauses, so that no moment
    // passes without one.
    checkpoint();
    levelStartWipe();
    // The wipe blacks the score bar and an idle board never repaints it, so it would stay black until the
    // first pop: show the resumed points at once.
    plat::Dc* dc = plat::getWindowDc(hwndGame);
    scoreBar.draw(dc);
    plat::releaseDc(hwndGame, dc);
    // Only a pop runs the end-of-game test, and a board without a move gets no pop: a game saved that way
    // would sit idle for ever.
    if (state == StateIdle && board.noMovesLeft()) {
        enterGameOver();
    }
}
