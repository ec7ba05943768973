// Share codes for the score server's tests, one a line on standard output: honest daily games played by the
// random player on the day's boards, and the codes a cheater or a broken client would send.
//   quorble_server_codes daily classic|extreme YYYYMMDD COUNT [SEED]  finished daily games, each of its own play
//   quorble_server_codes scored classic|extreme YYYYMMDD COUNT [SEED] the same, each line "SCORE CODE"
//   quorble_server_codes unfinished classic|extreme YYYYMMDD          a daily game left after a few moves
//   quorble_server_codes ordinary classic|extreme                     a finished game that is not a daily one
//   quorble_server_codes forged YYYYMMDD                              a daily game claiming more points than it made
//   quorble_server_codes slow YYYYMMDD                                a short code that asks for 20 million draws
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "replay/board_replay.h"
#include "replay/daily.h"
#include "replay/random_game.h"
#include "replay/share_code.h"

namespace {

using namespace replay;

// The random player's choices on the day's boards: its first board is the day's, as the game deals it.
Replay dailyGame(bool extreme, std::uint32_t date, std::uint32_t seed, std::int32_t maxMoves) {
    std::mt19937 engine(seed);
    const auto rng = [&] { return static_cast<std::uint32_t>(engine()); };
    Replay replay;
    replay.extreme = extreme;
    replay.dailyDate = date;
    BoardGame game(extreme);
    std::string error;
    replay.segments.push_back({false, dailySeed(date), {}, {}});
    game.enter(replay.segments.back(), true, error);
    std::int32_t made = 0;
    const auto record = [&](MoveKind kind, std::int32_t col, std::int32_t row) {
        const Move move{kind, col, row, 0, 5 + rng() % 40};
        game.play(move, error);
        replay.segments.back().moves.push_back(move);
        ++made;
        if (game.levelDone()) {
            replay.segments.push_back({false, rng(), {}, {}});
            game.enter(replay.segments.back(), false, error);
        }
    };
    while (!game.ended() && made < maxMoves) {
        Choice choice;
        if (!chooseMove(game.board(), extreme, rng(), choice)) break;
        if (choice.swap) {
            record(MoveKind::Tap, choice.col, choice.row);
            record(MoveKind::Drag, choice.col2, choice.row2);
            continue;
        }
        if (extreme && !(game.selCol() == choice.col && game.selRow() == choice.row)) {
            record(MoveKind::Tap, choice.col, choice.row);
        }
        record(MoveKind::Tap, choice.col, choice.row);
    }
    replay.finalScore = game.score();
    replay.finalLevel = game.level();
    replay.ended = game.ended();
    return replay;
}

int usage() {
    std::fprintf(stderr, "usage: quorble_server_codes daily|unfinished|ordinary|forged|slow ... (see the source)\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string kind = argv[1];
    const auto mode = [&](int i) { return argc > i && std::string(argv[i]) == "extreme"; };
    const auto number = [&](int i, unsigned long fallback) {
        return argc > i ? std::strtoul(argv[i], nullptr, 10) : fallback;
    };
    if ((kind == "daily" || kind == "scored") && argc >= 5) {
        const auto date = static_cast<std::uint32_t>(number(3, 0));
        const auto seed = static_cast<std::uint32_t>(number(5, 1));
        for (unsigned long i = 0; i < number(4, 1); ++i) {
            const Replay game = dailyGame(mode(2), date, seed + std::uint32_t(i), 100000);
            if (kind == "scored") std::printf("%d ", game.finalScore);
            std::printf("%s\n", encodeCode(game).c_str());
        }
        return 0;
    }
    if (kind == "unfinished" && argc >= 4) {
        std::printf("%s\n", encodeCode(dailyGame(mode(2), static_cast<std::uint32_t>(number(3, 0)), 7, 6)).c_str());
        return 0;
    }
    if (kind == "ordinary") {
        RandomGameOptions options;
        options.extreme = mode(2);
        options.seed = 11;
        options.maxMoves = 100000;
        std::printf("%s\n", encodeCode(playRandomGame(options)).c_str());
        return 0;
    }
    if (kind == "forged" && argc >= 3) {
        Replay r = dailyGame(false, static_cast<std::uint32_t>(number(2, 0)), 3, 100000);
        r.finalScore += 1000;
        std::printf("%s\n", encodeCode(r).c_str());
        return 0;
    }
    if (kind == "slow" && argc >= 3) {
        // A board of one colour, resumed, and a wait of 20 million hint draws before its one move.
        Replay r;
        r.dailyDate = static_cast<std::uint32_t>(number(2, 0));
        r.ended = true;
        Segment s;
        s.resumed = true;
        s.seed = dailySeed(r.dailyDate);
        s.snapshot.cells.fill(0);
        Move move{MoveKind::Tap, 0, 0, 20000000, 0};
        s.moves.push_back(move);
        r.segments.push_back(s);
        r.finalScore = 9900;
        r.finalLevel = 1;
        std::printf("%s\n", encodeCode(r).c_str());
        return 0;
    }
    return usage();
}
