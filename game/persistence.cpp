// Loading and saving the game's data at start-up, at the end of a game and at shutdown.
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
    writeScoreFile(*this);
    if (state == StateGameOver || state == StateScoreTable || state == StateTitle) {
        return;
    }
    writeSavedGame(*this);
}
