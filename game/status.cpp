// The game's status for a host that speaks for the screen: taken after every tick, told only when it changes.
#include "game/game.h"

GameStatus Game::status() const {
    GameStatus s;
    switch (state) {
    case StateTitle:
        s.screen = GameStatus::Screen::Title;
        break;
    case StateScoreTable:
        s.screen = GameStatus::Screen::ScoreTable;
        break;
    case StateLevelUp:
        s.screen = GameStatus::Screen::LevelScreen;
        break;
    case StateGameOver:
        // The name entry has begun once a tap or the timer asked for it (never while watching).
        s.screen = gameOverHandled != 0 && !watching ? GameStatus::Screen::NameEntry : GameStatus::Screen::GameOver;
        break;
    default:
        s.screen = GameStatus::Screen::Board;
        break;
    }
    s.extreme = extremeMode != 0;
    s.languageId = languageId;
    if (s.screen == GameStatus::Screen::Title || s.screen == GameStatus::Screen::ScoreTable) return s;
    s.level = level;
    s.score = pointsSum(totalPoints, levelPoints);
    s.levelPoints = levelPoints;
    s.levelTarget = levelTarget;
    s.selCol = selCol;
    s.selRow = selRow;
    if (state == StateHint) {
        // The hint walks over its group as it blinks: it is told once, where it began.
        const bool shown = reportedStatus && reportedStatus->hintCol >= 0;
        s.hintCol = shown ? reportedStatus->hintCol : hintCol;
        s.hintRow = shown ? reportedStatus->hintRow : hintRow;
    }
    if (recorder.active()) s.dailyDate = recorder.replay().dailyDate;
    s.watching = watching;
    if (watching) {
        s.dailyDate = playbackDailyDate();
        s.speed = playbackSpeed();
        s.watchedToEnd = playbackFinished();
    }
    return s;
}

void Game::reportStatus() {
    if (!statusListener) return;
    const GameStatus now = status();
    if (reportedStatus && now == *reportedStatus) return;
    reportedStatus = now;
    statusListener(now);
}
