// Figures of replays: share-code sizes of whole random games, and the time to verify one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "replay/board_replay.h"
#include "replay/random_game.h"
#include "replay/share_code.h"

namespace {

constexpr int Games = 100;

replay::Replay wholeGame(bool extreme, std::uint32_t seed) {
    replay::RandomGameOptions options;
    options.extreme = extreme;
    options.seed = seed;
    return replay::playRandomGame(options);
}

void printSizes() {
    for (const bool extreme : {false, true}) {
        std::vector<std::size_t> sizes;
        std::vector<std::size_t> moves;
        std::vector<std::int32_t> levels;
        for (int i = 0; i < Games; ++i) {
            const replay::Replay game = wholeGame(extreme, 1000 + std::uint32_t(i));
            sizes.push_back(replay::encodeCode(game).size());
            moves.push_back(game.moveCount());
            levels.push_back(game.finalLevel);
        }
        std::sort(sizes.begin(), sizes.end());
        std::sort(moves.begin(), moves.end());
        std::sort(levels.begin(), levels.end());
        std::printf("%s share codes over %d whole random games: median %zu characters, largest %zu "
                    "(moves: median %zu, most %zu; levels reached: median %d, most %d)\n",
                    extreme ? "Extreme" : "Classic", Games, sizes[Games / 2], sizes.back(), moves[Games / 2],
                    moves.back(), levels[Games / 2], levels.back());
    }
}

void verify(benchmark::State& state, bool extreme) {
    // The longest of ten games, as a demanding one.
    replay::Replay longest;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        replay::Replay game = wholeGame(extreme, seed);
        if (game.moveCount() > longest.moveCount()) longest = game;
    }
    const std::string code = replay::encodeCode(longest);
    for (auto _ : state) {
        replay::Replay decoded;
        replay::Outcome outcome;
        std::string error;
        const bool ok = replay::decodeCode(code, decoded, error) && replay::replayOnBoard(decoded, outcome, error);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["moves"] = static_cast<double>(longest.moveCount());
}

void VerifyClassicGame(benchmark::State& state) { verify(state, false); }
void VerifyExtremeGame(benchmark::State& state) { verify(state, true); }
BENCHMARK(VerifyClassicGame)->Unit(benchmark::kMillisecond);
BENCHMARK(VerifyExtremeGame)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    printSizes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
