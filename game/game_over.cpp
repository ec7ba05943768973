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

// A page may be ended at any moment of the name entry: the score goes into the files at the game's end under
// "Player", as Cancel files it, and the entry is kept until the name is typed. The tables themselves get the score
// only then, as ever, so that the game shows and does what it always has; the score file holds it meanwhile.
void Game::saveScores() {
    if (!entryFiled || entryInTables) {
        writeScoreFile(*this);
        return;
    }
    auto& scores = extremeMode != 0 ? extremeScores : classicScores;
    auto& names = extremeMode != 0 ? extremeNames : classicNames;
    std::int32_t keptScores[TableSize];
    char16_t keptNames[TableSize][NameLength];
    std::copy_n(scores, TableSize, keptScores);
    std::copy_n(&names[0][0], TableSize * NameLength, &keptNames[0][0]);
    char16_t name[NameLength] = {};
    copyName(name, u"Player");
    entryPlace = fileHighScore(scores, names, pointsSum(totalPoints, levelPoints), name);
    writeScoreFile(*this);
    std::copy_n(keptScores, TableSize, scores);
    std::copy_n(&keptNames[0][0], TableSize * NameLength, &names[0][0]);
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
    if (checkpointing && !watching && !entryFiled) {
        entryFiled = true;
        saveScores();  // the score file first, then the score's replay, then the entry
        keepScoreReplay(entryPlace);
        writePendingEntry(*this, entryPlace);
    }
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
        auto& scores = extremeMode != 0 ? extremeScores : classicScores;
        auto& names = extremeMode != 0 ? extremeNames : classicNames;
        if (entryInTables) {
            // Read back from the files a program ended during the name entry left: the name replaces "Player".
            if (entryPlace >= 0) copyName(names[entryPlace], name);
        } else {
            const std::int32_t place = fileHighScore(scores, names, totalPoints, name);
            if (!entryFiled) keepScoreReplay(place);  // else kept with the entry at the game's end
        }
        if (entryFiled) removePendingEntry();
        entryFiled = false;
        entryInTables = false;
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

bool Game::resumeNameEntry() {
    std::int32_t place = -1;
    if (!readPendingEntry(*this, place)) {
        removePendingEntry();
        return false;
    }
    // A saved game of the player's own stays for the next start, as the game over would leave it.
    unreadSavedGame = savedGameBytes();
    entryFiled = true;
    entryInTables = true;
    entryPlace = place;
    takeUpGame();
    enterGameOver();
    return true;
}
