// Loading and saving the game's data at start-up, at the end of a game and at shutdown, and the checkpoint.
#include "game/game.h"
#include "store/data_files.h"

void Game::loadScores() {
    if (readScoreFile(*this)) {
        // Inverted here and back by toggleSound, which also gives the sound button the matching picture.
        soundOn = soundOn != 0 ? 0 : 1;
        toggleSound();
    }
}

void Game::loadAll() {
    loadScores();
    // A name entry the page went away during comes first; the saved game waits for the next start.
    if (checkpointing && resumeNameEntry()) {
        return;
    }
    if (readSavedGame(*this)) {
        recordResume();
        resumeGame();
    }
}

void Game::saveAll() {
    if (watching) {
        return;  // watching a replay leaves the player's own files as they were
    }
    keepRecording();
    saveScores();
    if (state == StateGameOver || state == StateScoreTable || state == StateTitle) {
        // The checkpoint of a game now over or left must not bring it back on the next start; a saved game the
        // start left unread is there again, as a shutdown now would find it.
        if (checkpointing) {
            if (unreadSavedGame) {
                restoreSavedGame(*unreadSavedGame);
            } else {
                removeSavedGame();
            }
        }
        return;
    }
    writeSavedGame(*this);
}

void Game::checkpoint() {
    if (checkpointing) {
        saveAll();
    }
}

void Game::onSuspend() {
    std::lock_guard lock(gameLock);
    // Only a game at rest: saved now, a pop under way would be saved undone and dropped from the game's record
    // while it goes on. Outside a game there is nothing to keep: its end took the checkpoint away, and before
    // the load message a title may stand over a saved game not yet read.
    constexpr std::int32_t resting = StateIdle | StateHint | StateLevelUp;
    if ((state & resting) != 0) {
        checkpoint();
    }
}
