// Share codes for the score server's tests and figures, one a line on standard output: honest daily games played by
// the random player (replay/random_game.h) by the daily rules, and the codes a cheater or a broken client sends.
//   quorble_server_codes daily classic|extreme YYYYMMDD COUNT [SEED]  finished daily games, each of its own play
//   quorble_server_codes scored classic|extreme YYYYMMDD COUNT [SEED] the same, each line "SCORE CODE"
//   quorble_server_codes unfinished classic|extreme YYYYMMDD          a daily game left after a few moves
//   quorble_server_codes version1 classic|extreme YYYYMMDD            a finished daily game of format version 1
//   quorble_server_codes ordinary classic|extreme                     a finished game that is not a daily one
//   quorble_server_codes forged YYYYMMDD                              a daily game claiming more points than it made
//   quorble_server_codes slow                                         a short code that asks for 20 million draws
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/random_game.h"
#include "replay/share_code.h"

namespace {

using namespace replay;

Replay game(bool extreme, std::uint32_t date, std::uint32_t seed, std::int32_t maxMoves = 100000,
            std::uint8_t version = FormatVersion) {
    RandomGameOptions options;
    options.extreme = extreme;
    options.seed = seed;
    options.maxMoves = maxMoves;
    options.dailyDate = date;
    options.version = version;
    return playRandomGame(options);
}

int usage() {
    std::fprintf(stderr, "usage: quorble_server_codes daily|scored|unfinished|version1|ordinary|forged|slow ... "
                         "(see the source)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string kind = argv[1];
    const bool extreme = argc > 2 && std::string(argv[2]) == "extreme";
    const auto number = [&](int i, unsigned long fallback) {
        return static_cast<std::uint32_t>(argc > i ? std::strtoul(argv[i], nullptr, 10) : fallback);
    };
    if ((kind == "daily" || kind == "scored") && argc >= 5) {
        const std::uint32_t seed = number(5, 1);
        for (std::uint32_t i = 0; i < number(4, 1); ++i) {
            const Replay r = game(extreme, number(3, 0), seed + i);
            if (kind == "scored") std::printf("%d ", r.finalScore);
            std::printf("%s\n", encodeCode(r).c_str());
        }
        return 0;
    }
    if (kind == "unfinished" && argc >= 4) {
        std::printf("%s\n", encodeCode(game(extreme, number(3, 0), 7, 6)).c_str());
        return 0;
    }
    if (kind == "version1" && argc >= 4) {
        std::printf("%s\n", encodeCode(game(extreme, number(3, 0), 7, 100000, 1)).c_str());
        return 0;
    }
    if (kind == "ordinary") {
        std::printf("%s\n", encodeCode(game(extreme, 0, 11)).c_str());
        return 0;
    }
    if (kind == "forged" && argc >= 3) {
        Replay r = game(false, number(2, 0), 3);
        r.finalScore += 1000;
        std::printf("%s\n", encodeCode(r).c_str());
        return 0;
    }
    if (kind == "slow") {
        // A resumed game of one colour whose one move waits for 20 million hint draws (each search finds at its
        // first try), with a pause long enough for them: as much work as a short code can ask.
        Replay r;
        r.version = 1;
        r.extreme = true;
        Segment s;
        s.resumed = true;
        s.snapshot.level = 1;
        Move wait;
        wait.col = 10;
        wait.idleDraws = 20000000;
        wait.waitTenths = 100000000;
        s.moves.push_back(wait);
        r.segments.push_back(s);
        r.finalLevel = 1;
        std::printf("%s\n", encodeCode(r).c_str());
        return 0;
    }
    return usage();
}
