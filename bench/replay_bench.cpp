// Figures of replays: share-code sizes of whole random games, the time to verify honest ones, and the worst
// verify time the bench can make a code cost (the verifier's bound is 100 ms of CPU for any code).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "replay/daily.h"
#include "replay/random_game.h"
#include "replay/share_code.h"
#include "replay/verify.h"

namespace {

constexpr int Games = 100;
constexpr std::uint32_t Today = 20261219;

replay::Replay wholeGame(bool extreme, std::uint32_t seed, std::uint32_t dailyDate) {
    replay::RandomGameOptions options;
    options.extreme = extreme;
    options.seed = seed;
    options.dailyDate = dailyDate;
    options.maxMoves = 100000;
    return replay::playRandomGame(options);
}

void printSizes() {
    for (const bool extreme : {false, true}) {
        for (const std::uint32_t date : {0u, Today}) {
            std::vector<std::size_t> sizes;
            std::vector<std::size_t> moves;
            std::vector<std::int32_t> levels;
            for (int i = 0; i < Games; ++i) {
                const replay::Replay game = wholeGame(extreme, 1000 + std::uint32_t(i), date);
                sizes.push_back(replay::encodeCode(game).size());
                moves.push_back(game.moveCount());
                levels.push_back(game.finalLevel);
            }
            std::sort(sizes.begin(), sizes.end());
            std::sort(moves.begin(), moves.end());
            std::sort(levels.begin(), levels.end());
            std::printf("%s %s share codes over %d whole random games: median %zu characters, largest %zu "
                        "(moves: median %zu, most %zu; levels reached: median %d, most %d)\n",
                        extreme ? "Extreme" : "Classic", date != 0 ? "daily" : "ordinary", Games, sizes[Games / 2],
                        sizes.back(), moves[Games / 2], moves.back(), levels[Games / 2], levels.back());
        }
    }
}

double cpuMs(const std::function<void()>& work) {
    const std::clock_t start = std::clock();
    work();
    return 1000.0 * double(std::clock() - start) / CLOCKS_PER_SEC;
}

// The costliest codes the bench knows how to make, each verified a few times; the slowest time is printed.
void printWorstCases() {
    struct Case {
        const char* what;
        std::string code;
    };
    std::vector<Case> cases;
    // The longest of many whole games in each rule set.
    for (const bool extreme : {false, true}) {
        replay::Replay longest;
        for (std::uint32_t seed = 1; seed <= 300; ++seed) {
            replay::Replay game = wholeGame(extreme, seed, Today);
            if (game.moveCount() > longest.moveCount()) longest = game;
        }
        cases.push_back({extreme ? "the longest of 300 Extreme daily games" : "the longest of 300 Classic daily games",
                         replay::encodeCode(longest)});
    }
    // A format-1 game that asks the hint search for all the draws the verifier follows, on a board where every
    // search finds at once (two draws a search) and on one where none ever does (22 draws a search).
    for (const bool findable : {true, false}) {
        replay::Replay r;
        r.version = 1;
        r.extreme = true;
        replay::Segment s;
        s.resumed = true;
        s.snapshot.level = 1;
        // One colour everywhere, or no two neighbours alike and a bomb, so that the game is not over.
        for (std::int32_t i = 0; i < 100; ++i) {
            s.snapshot.cells[std::size_t(i)] = static_cast<std::int8_t>(findable ? 0 : 1 + (i / 10 + i % 10) % 2);
        }
        if (!findable) s.snapshot.cells[0] = 6;
        replay::Move wait;
        wait.col = 10;  // a tap right of the board: nothing happens
        wait.waitTenths = 1u << 30;
        wait.idleDraws = findable ? 3999998 : 3999996;  // whole searches of 2 or of 22 draws
        s.moves.push_back(wait);
        r.segments.push_back(s);
        r.finalLevel = 1;
        cases.push_back({findable ? "4 million hint draws, a find at every search"
                                  : "4 million hint draws, never a find",
                         replay::encodeCode(r)});
    }
    // Taps that do nothing, up to the most moves the verifier replays.
    {
        replay::Replay r = wholeGame(true, 7, Today);
        replay::Move nothing;
        nothing.col = 10;
        auto& moves = r.segments.front().moves;
        moves.insert(moves.begin(), replay::MaxVerifiedMoves - r.moveCount(), nothing);
        cases.push_back({"a daily game behind taps beside the board, to the move cap", replay::encodeCode(r)});
    }
    std::printf("worst verify times (CPU, slowest of 5):\n");
    double perMove = 0;
    for (const Case& c : cases) {
        double worst = 0;
        replay::Verdict verdict;
        for (int i = 0; i < 5; ++i) worst = std::max(worst, cpuMs([&] { verdict = replay::verifyCode(c.code, Today); }));
        if (verdict.moves > 100) perMove = std::max(perMove, worst / double(verdict.moves));
        std::printf("  %-62s %6zu characters %7.2f ms  (%s%s)\n", c.what, c.code.size(), worst,
                    verdict.replays ? "replays" : "refused: ",
                    verdict.replays ? "" : replay::refusalName(verdict.refusal));
    }
    // No program plays a game of pops long enough to reach the cap, so the slowest cost per move of the whole
    // games above stands for it.
    std::printf("  %-62s %6s            %7.2f ms  (%.2f us a move)\n", "estimate: the move cap of whole-game moves",
                "", perMove * double(replay::MaxVerifiedMoves), 1000 * perMove);
}

void verify(benchmark::State& state, bool extreme) {
    // The longest of ten daily games, as a demanding one.
    replay::Replay longest;
    for (std::uint32_t seed = 1; seed <= 10; ++seed) {
        replay::Replay game = wholeGame(extreme, seed, Today);
        if (game.moveCount() > longest.moveCount()) longest = game;
    }
    const std::string code = replay::encodeCode(longest);
    for (auto _ : state) {
        const replay::Verdict verdict = replay::verifyCode(code, Today);
        benchmark::DoNotOptimize(verdict.boardOk);
    }
    state.counters["moves"] = static_cast<double>(longest.moveCount());
}

void VerifyClassicDailyGame(benchmark::State& state) { verify(state, false); }
void VerifyExtremeDailyGame(benchmark::State& state) { verify(state, true); }
BENCHMARK(VerifyClassicDailyGame)->Unit(benchmark::kMicrosecond);
BENCHMARK(VerifyExtremeDailyGame)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    printSizes();
    printWorstCases();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
