// A random player on a bare board that records what it plays: games for the tests and the code-size figures.
#pragma once

#include <cstdint>

#include "board/board.h"
#include "replay/replay.h"

namespace replay {

// A player's next action on a board at rest: pop the group at (col, row) (Extreme: select it first), or, when
// `swap`, swap (col, row) with its neighbour (col2, row2) (Extreme: select the first, then tap or drag).
struct Choice {
    std::int32_t col = 0;
    std::int32_t row = 0;
    bool swap = false;
    std::int32_t col2 = 0;
    std::int32_t row2 = 0;
};
// Mostly the largest group, else a random one; `random` chooses. False when the board offers nothing.
bool chooseMove(const Board& board, bool extreme, std::uint32_t random, Choice& out);

struct RandomGameOptions {
    bool extreme = false;
    std::uint32_t seed = 1;        // of the player's choices and of every board
    std::int32_t maxMoves = 2000;  // the game is left unfinished after this many moves
    std::int32_t resumeAfter = -1; // quit and resume after this many moves (when the board is at rest), -1 never
    std::uint32_t dailyDate = 0;   // YYYYMMDD: the day's game, by the daily rules of `version`
    std::uint8_t version = FormatVersion;
};

// Mostly pops the largest group (Extreme: selects, then pops; swaps, by tap or drag, when nothing pops), lets the
// hint search run now and then between moves, and waits a few seconds before each move.
Replay playRandomGame(const RandomGameOptions& options);

}  // namespace replay
