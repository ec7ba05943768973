// Loading and saving the game's data at start-up, at the end of a game and at shutdown.
#include "game/game.h"
#include "store/data_files.h"

void Game::loadAll() {
    if (readScoreFile(*this)) {
        // Inverted here and back by toggleSound, which also gives the sound button the matching picture.
        soundOn = soundOn != 0 ? 0 : 1;
        toggleSound();
    }
    if (readSavedGame(*this)) {
        resumeGame();
    }
}

void Game::saveAll() {
    writeScoreFile(*this);
    if (state == StateGameOver || state == StateScoreTable || state == StateTitle) {
        return;
    }
    writeSavedGame(*this);
}
