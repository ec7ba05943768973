// A random player on a bare board that records what it plays: games for the tests and the code-size figures.
#pragma once

#include <cstdint>

#include "replay/replay.h"

namespace replay {

struct RandomGameOptions {
    bool extreme = false;
    std::uint32_t seed = 1;        // of the player's choices and of every board
    std::int32_t maxMoves = 2000;  // the game is left unfinished after this many moves
    std::int32_t resumeAfter = -1; // quit and resume after this many moves (when the board is at rest), -1 never
};

// Mostly pops the largest group (Extreme: selects, then pops; swaps, by tap or drag, when nothing pops), lets the
// hint search run now and then between moves, and waits a few seconds before each move.
Replay playRandomGame(const RandomGameOptions& options);

}  // namespace replay
