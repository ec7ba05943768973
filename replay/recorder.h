// Records a game as it is played: the game tells it where boards are seeded, moves are made and games are
// resumed or end; it keeps the replay of the game under way and never touches the game itself.
#pragma once

#include <cstdint>

#include "replay/replay.h"

namespace replay {

// What resuming a saved game found in the record kept beside it.
struct Resumption {
    bool continued = false;    // the record goes on from where its moves left the game
    std::uint32_t fairDailyDate = 0;  // a fair daily game goes on: its date, and where its board's generator stood
    std::uint32_t generatorState = 0;
    std::int32_t dropCounter = 0;
};

class Recorder {
public:
    // A new game from the title; `dailyDate` is YYYYMMDD for the daily board, else 0.
    void startGame(bool extreme, std::uint32_t dailyDate);
    // A level's new board took `seed` (the generator's count of draws starts again from it).
    void boardSeeded(std::uint32_t seed, std::uint64_t nowMs);
    // A saved game was resumed with the generator at `generatorState` and the board's count of dropped-in bubbles
    // at `dropCounter`. `earlier` is the record of the game as it was saved, when one was kept: it is continued if
    // it leads to this saved game. A fair daily game goes on with the generator and count its record says (the
    // game then takes them); any other saved game is an ordinary one, recorded with the game's own.
    Resumption resumed(bool extreme, const Snapshot& snapshot, std::uint32_t generatorState, std::int32_t dropCounter,
                       std::uint64_t nowMs, const Replay* earlier);
    // The hint timer's search drew `draws` while the board waited for the player.
    void hintSearched(std::uint32_t draws);
    // A move carried out on the board.
    void move(MoveKind kind, std::int32_t col, std::int32_t row, std::uint64_t nowMs);
    // The last move never reached the board: the game was saved with its pop still under way.
    void dropLastMove();
    // Where the game stands: its score, level and whether it has ended.
    void standing(std::int32_t score, std::int32_t level, bool ended);

    bool active() const { return active_; }
    const Replay& replay() const { return replay_; }
    void clear();

private:
    Replay replay_;
    bool active_ = false;
    std::uint32_t idleDraws_ = 0;  // drawn by the hint search since the last move
    std::uint64_t lastMs_ = 0;
};

}  // namespace replay
