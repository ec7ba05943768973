// The settling loop of the animation without its timing, for the simulator and the benchmarks.
#include "board/settle_loop.h"

int32_t settleCompletely(Board& board, int32_t colours) {
    int32_t steps = 0;
    bool moving = board.markMovers();
    if (!moving && board.needsRefill()) {
        board.refill(colours);
        moving = board.markMovers();
    }
    while (moving) {
        board.moveStep();
        ++steps;
        if (board.needsRefill()) {
            board.refill(colours);
        }
        moving = board.markMovers();
    }
    return steps;
}
