// The random player: chooses moves from what the board offers and records them as the game's recorder would.
#include "replay/random_game.h"

#include <random>
#include <vector>

#include "replay/board_replay.h"
#include "replay/daily.h"

namespace replay {
namespace {

struct Candidate {
    std::int32_t col;
    std::int32_t row;
    std::int32_t size;
};

// Every cell of a group that pops, with its group's size; the rule set's smallest group.
std::vector<Candidate> poppable(const Board& board, bool extreme) {
    std::vector<Candidate> out;
    std::vector<std::int32_t> group(100, 0);
    for (std::int32_t start = 0; start < 100; ++start) {
        const std::int32_t v = board.cellAt(start / 10, start % 10);
        if (extreme && v == CellBomb) {
            out.push_back({start / 10, start % 10, 9});
            continue;
        }
        if (v < 0 || v == CellBlack || group[std::size_t(start)] != 0) continue;
        std::vector<std::int32_t> stack{start};
        std::vector<std::int32_t> members;
        group[std::size_t(start)] = -1;
        while (!stack.empty()) {
            const std::int32_t i = stack.back();
            stack.pop_back();
            members.push_back(i);
            const std::int32_t c = i / 10;
            const std::int32_t r = i % 10;
            const std::int32_t next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
            for (const auto& n : next) {
                if (!Board::onBoard(n[0], n[1]) || board.cellAt(n[0], n[1]) != v) continue;
                const std::int32_t j = n[0] * 10 + n[1];
                if (group[std::size_t(j)] != 0) continue;
                group[std::size_t(j)] = -1;
                stack.push_back(j);
            }
        }
        const auto size = static_cast<std::int32_t>(members.size());
        if (size >= (extreme ? 3 : 2)) {
            for (std::int32_t i : members) out.push_back({i / 10, i % 10, size});
        }
    }
    return out;
}

}  // namespace

bool chooseMove(const Board& board, bool extreme, std::uint32_t random, Choice& out) {
    const std::vector<Candidate> pops = poppable(board, extreme);
    if (!pops.empty()) {
        Candidate pick = pops[random % pops.size()];
        if ((random >> 16) % 100 < 70) {
            for (const Candidate& c : pops) {
                if (c.size > pick.size) pick = c;
            }
        }
        out = Choice{pick.col, pick.row, false, 0, 0};
        return true;
    }
    if (!extreme) return false;
    // Extreme without a group: the first swap that makes one.
    Random scratch;
    Board probe(scratch);
    probe.extreme = 1;
    probe.cells = board.cells;
    for (std::int32_t i = 0; i < 100; ++i) {
        const std::int32_t c = i / 10;
        const std::int32_t r = i % 10;
        for (const auto& n : {std::pair{c + 1, r}, std::pair{c, r + 1}}) {
            if (probe.trySwap(c, r, n.first, n.second) == 2) {
                out = Choice{c, r, true, n.first, n.second};
                return true;
            }
        }
    }
    return false;
}

Replay playRandomGame(const RandomGameOptions& options) {
    std::mt19937 engine(options.seed);
    const auto rng = [&] { return static_cast<std::uint32_t>(engine()); };
    const auto chance = [&](std::uint32_t percent) { return rng() % 100 < percent; };
    Replay replay;
    replay.extreme = options.extreme;
    replay.dailyDate = options.dailyDate;
    replay.version = options.version;
    BoardGame game(replay);
    Fault fault;
    // A daily game's boards come from its date and level (version 1: the first board only); any other board from
    // the clock, here from the player.
    const auto newBoard = [&] {
        Segment segment;
        if (replay.fairDaily()) {
            segment.seed = dailyBoardSeed(replay.dailyDate, game.level() + 1);
        } else if (replay.dailyDate != 0 && replay.segments.empty()) {
            segment.seed = dailySeed(replay.dailyDate);
        } else {
            segment.seed = rng();
        }
        replay.segments.push_back(segment);
        game.enter(replay.segments.back(), replay.segments.size() == 1, fault);
    };
    newBoard();

    std::int32_t made = 0;
    bool quitOnce = false;
    const auto record = [&](MoveKind kind, std::int32_t col, std::int32_t row) {
        Move move{kind, col, row, 0, 5 + rng() % 60};
        // Now and then the player waits long enough for the hint search to run once or more; in a daily game it
        // draws from a generator of its own, which the record does not follow.
        if (chance(20)) {
            move.waitTenths += 100 * (1 + rng() % 3);
            if (!replay.fairDaily()) {
                Random probeRandom;
                probeRandom.seed(game.generatorState());
                Board probe(probeRandom);
                probe.cells = game.board().cells;
                std::int32_t c = 0;
                std::int32_t r = 0;
                for (std::uint32_t k = move.waitTenths / 100; k > 0; --k) probe.findHint(c, r);
                move.idleDraws = probeRandom.draws();
            }
        }
        game.play(move, fault);
        replay.segments.back().moves.push_back(move);
        ++made;
        if (game.levelDone()) newBoard();
    };

    while (!game.ended() && made < options.maxMoves) {
        if (made >= options.resumeAfter && options.resumeAfter >= 0 && !quitOnce) {
            quitOnce = true;
            Segment resumed;
            resumed.resumed = true;
            if (replay.fairDaily()) {
                // A daily game goes on with its generator and count of dropped-in bubbles as they stood.
                resumed.seed = game.generatorState();
                resumed.dropCounter = game.dropCounter();
            } else {
                resumed.seed = 1;  // a program just started: its generator as if seeded with 1, no bubble dropped
            }
            resumed.snapshot.level = game.level();
            resumed.snapshot.totalPoints = game.totalPoints();
            resumed.snapshot.levelPoints = game.levelPoints();
            for (std::int32_t i = 0; i < 100; ++i) {
                resumed.snapshot.cells[std::size_t(i)] = static_cast<std::int8_t>(game.board().cellAt(i / 10, i % 10));
            }
            replay.segments.push_back(resumed);
            game.enter(resumed, false, fault);
            continue;
        }
        Choice choice;
        // Never false: a board without a move has ended the game.
        if (!chooseMove(game.board(), options.extreme, rng(), choice)) break;
        if (choice.swap) {
            record(MoveKind::Tap, choice.col, choice.row);
            record(chance(50) ? MoveKind::Drag : MoveKind::Tap, choice.col2, choice.row2);
            continue;
        }
        if (options.extreme && !(game.selCol() == choice.col && game.selRow() == choice.row)) {
            record(MoveKind::Tap, choice.col, choice.row);  // select first
        }
        record(MoveKind::Tap, choice.col, choice.row);
    }
    replay.finalScore = game.score();
    replay.finalLevel = game.level();
    replay.ended = game.ended();
    return replay;
}

}  // namespace replay
