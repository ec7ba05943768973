// The end of a game: the game-over picture, the name entry and the filing of the score.
#include "game/game.h"

#include <algorithm>
#include <mutex>

#include "game/name_dialog.h"
#include "platform/sound.h"
#include "platform/system.h"
#include "platform/window.h"
#include "store/data_files.h"

std::int32_t fileHighScore(std::int32_t (&scores)[TableSize], char16_t (&names)[TableSize][NameLength],
                           std::int32_t score, const char16_t (&name)[NameLength]) {
    const auto place = static_cast<std::int32_t>(
        std::find_if(std::begin(scores), std::end(scores), [&](std::int32_t s) { return s <= score; }) -
        std::begin(scores));
    if (place == TableSize) {
        return -1;
    }
    for (std::int32_t i = TableSize - 1; i > place; --i) {
        scores[i] = scores[i - 1];
        std::copy_n(names[i - 1], NameLength, names[i]);
    }
    scores[place] = score;
    std::copy_n(name, NameLength, names[place]);
    return place;
}

void Game::enterGameOver() {
    cursorCol = -1;  // the redraw below leaves no brackets on the board under the picture
    cursorRow = -1;
    redrawAllWithOverlay();
    plat::stopSound();
    playSound(SoundGameOver);
    state = StateGameOver;
    // Posted, never sent: the main thread may be waiting in stopAnimation for this very thread.
    plat::postMessage(hwndMenuBar, plat::MsgMenuBarHideButton, CommandRules, 1);
    saveAll();
    if (!watching) {
        plat::setTimer(hwndGame, NameEntryTimer, NameEntryTimerMs);
    }
}

void Game::recordScore() {
    plat::Window* parent = nullptr;
    {
        std::lock_guard lock(gameLock);
        if (watching) {
            return;  // a replay's end files no score
        }
        // A tap and the timer both lead here; the second comes while the first one's dialog is open, or after.
        if (gameOverHandled != 0) {
            return;
        }
        gameOverHandled = 1;
        parent = hwndGame;
    }

    NameDialog dialog;
    char16_t name[NameLength] = {};
    if (dialog.show(parent)) {
        std::copy_n(dialog.text, NameLength - 1, name);
    } else {
        copyName(name, u"Player");
    }

    replay::Replay daily;
    {
        std::lock_guard lock(gameLock);
        totalPoints = pointsSum(totalPoints, levelPoints);
        const std::int32_t place = extremeMode != 0 ? fileHighScore(extremeScores, extremeNames, totalPoints, name)
                                                    : fileHighScore(classicScores, classicNames, totalPoints, name);
        keepScoreReplay(place);
        // Kept at once: waiting for the shutdown's save would lose the entry to a crash or a kill meanwhile.
        writeScoreFile(*this);
        stateTick = 0;
        plat::setTimer(hwndGame, ScreenCycleTimer, ScreenCycleTimerMs);
        if (recorder.active() && recorder.replay().dailyDate != 0 && recorder.replay().ended) daily = recorder.replay();
    }
    if (daily.dailyDate != 0 && dailyScoreFiled) dailyScoreFiled(daily, std::u16string(name));
    plat::sleepMs(200);
    std::lock_guard lock(gameLock);
    state = StateScoreTable;
}
