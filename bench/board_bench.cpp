// Timings of the board rules that run between two animation ticks or on a tap.
#include <benchmark/benchmark.h>

#include <string>

#include "board/board.h"
#include "board/board_text.h"
#include "board/settle_loop.h"

namespace {

constexpr uint64_t FixedFileTime = 0x01DA2B3C4D5E6F70ull;

// A full Extreme board of colours only, with eighteen pairs but no group of 3 and no swap that makes
// one: the end-of-game test must try every neighbouring pair, each with two group probes.
constexpr const char* NoMoveExtreme = R"(
    1 1 2 3 4 2 3 4 0 1
    3 3 4 0 1 2 3 4 0 1
    4 0 1 2 3 4 0 1 2 3
    2 2 3 4 0 1 2 3 4 0
    3 4 0 1 2 3 4 0 1 2
    1 1 2 3 4 0 1 2 3 4
    2 3 4 0 1 2 3 4 0 0
    0 0 1 2 3 4 0 1 2 3
    1 2 3 4 0 1 2 3 4 4
    1 2 3 4 2 1 4 3 1 2)";

bool load(Board& board, const char* picture, benchmark::State& state) {
    std::string error;
    if (!parseBoard(picture, board, error)) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void BM_Fill(benchmark::State& state) {
    Random random;
    Board board(random);
    board.extreme = static_cast<uint8_t>(state.range(0));
    board.fileTimeNow = [] { return FixedFileTime; };
    for (auto _ : state) {
        board.fill(5);
        benchmark::DoNotOptimize(board.cells);
    }
}
BENCHMARK(BM_Fill)->ArgName("extreme")->Arg(0)->Arg(1);

// A tap on a board that is one group of 100; the marks are cleared again so every tap floods anew.
void BM_SelectAtWholeBoardGroup(benchmark::State& state) {
    Random random;
    Board board(random);
    board.extreme = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.selectAt(4, 5));
        benchmark::DoNotOptimize(board.takeGroupCount());
    }
}
BENCHMARK(BM_SelectAtWholeBoardGroup);

// The pop of the largest group of a seeded board, then settling with refills until the board rests.
void BM_RemoveAndSettle(benchmark::State& state) {
    Random random;
    Board board(random);
    board.extreme = static_cast<uint8_t>(state.range(0));
    board.fileTimeNow = [] { return FixedFileTime; };
    board.fill(5);
    int32_t bestCol = 0;
    int32_t bestRow = 0;
    int32_t best = 0;
    for (int32_t col = 0; col < Board::Cols; ++col) {
        for (int32_t row = 0; row < Board::Rows; ++row) {
            const int32_t n = board.selectAt(col, row);
            board.takeGroupCount();
            if (n > best) {
                best = n;
                bestCol = col;
                bestRow = row;
            }
        }
    }
    if (best == 0) {
        state.SkipWithError("the seeded board has no group to pop");
        return;
    }
    const Board start(board);
    const uint32_t seed = random.state();
    int32_t steps = 0;
    for (auto _ : state) {
        board.cells = start.cells;
        board.dropCounter = 0;
        random.seed(seed);
        board.selectAt(bestCol, bestRow);
        board.removeMarked();
        steps = settleCompletely(board, 5);
        benchmark::DoNotOptimize(board.cells);
    }
    state.counters["popped"] = best;
    state.counters["steps"] = steps;
}
BENCHMARK(BM_RemoveAndSettle)->ArgName("extreme")->Arg(0)->Arg(1);

// Half the board popped at once (Classic: the five left columns; Extreme: the five bottom rows), then
// settling with refills: the most board work one pop can cause.
void BM_RemoveHalfAndSettle(benchmark::State& state) {
    Random random;
    Board board(random);
    board.extreme = static_cast<uint8_t>(state.range(0));
    board.fileTimeNow = [] { return FixedFileTime; };
    board.fill(5);
    const Board start(board);
    const uint32_t seed = random.state();
    int32_t steps = 0;
    for (auto _ : state) {
        board.cells = start.cells;
        board.dropCounter = 0;
        random.seed(seed);
        for (int32_t col = 0; col < Board::Cols; ++col) {
            for (int32_t row = 0; row < Board::Rows; ++row) {
                const bool popped = board.extreme != 0 ? row >= 5 : col < 5;
                board.cell(col, row).marks = popped ? MarkGroup : 0;
            }
        }
        board.removeMarked();
        steps = settleCompletely(board, 5);
        benchmark::DoNotOptimize(board.cells);
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_RemoveHalfAndSettle)->ArgName("extreme")->Arg(0)->Arg(1);

void BM_NoMovesLeftWorstCase(benchmark::State& state) {
    Random random;
    Board board(random);
    board.extreme = 1;
    if (!load(board, NoMoveExtreme, state)) {
        return;
    }
    if (!board.noMovesLeft()) {
        state.SkipWithError("the worst-case board has a move");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.noMovesLeft());
    }
}
BENCHMARK(BM_NoMovesLeftWorstCase);

// Arg 0: a freshly filled Extreme board (a hint is usually found within a few tries).
// Arg 1: a board without a group of 3, where all 11 tries fail.
void BM_FindHint(benchmark::State& state) {
    Random random;
    Board board(random);
    board.extreme = 1;
    if (state.range(0) == 0) {
        board.fileTimeNow = [] { return FixedFileTime; };
        board.fill(5);
    } else if (!load(board, NoMoveExtreme, state)) {
        return;
    }
    int32_t col = 0;
    int32_t row = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(board.findHint(col, row));
    }
}
BENCHMARK(BM_FindHint)->ArgName("noGroup")->Arg(0)->Arg(1);

}  // namespace
