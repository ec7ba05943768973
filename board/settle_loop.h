// Settles a board to rest in one go, combining the settling calls as the animation does, without its pauses.
#pragma once

#include <cstdint>

#include "board/board.h"

// Leaves out the level check that may end settling early in the game. Returns the number of cell steps.
int32_t settleCompletely(Board& board, int32_t colours);
