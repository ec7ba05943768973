// A greedy player for the whole-game tests: given a board as the game's dump shows it, plans the moves of the
// rest of the level with the board rules themselves and predicts the board after each one.
//
//   quorble_plan classic|extreme RANDOM_STATE DROP_COUNTER LEVEL_POINTS LEVEL_TARGET MAX_MOVES [lowest] < 100 cells
//
// With "lowest" it plays toward the end of the game instead: always the move worth the fewest points.
//
// Prints one line per move, "pop C R POINTS" or "swap C1 R1 C2 R2 pop C R POINTS", each followed by
// "board V0 ... V99" (column-major, as the dump's "board") and "random STATE DROPS", the state after the pop and
// the settling. Stops after the move that reaches the target, when no move is left, or after MAX_MOVES.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <algorithm>
#include <bitset>
#include <set>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/random.h"
#include "board/scoring.h"
#include "board/settle_loop.h"

namespace {

struct Move {
    bool swap = false;
    std::int32_t c1 = 0, r1 = 0, c2 = 0, r2 = 0;  // the swap: tapped cell, then selected cell
    std::int32_t col = -1, row = -1;               // the cell to pop
    std::int32_t points = 0;
};

// The cells that a tap at (col, row) pops, on a scratch copy of the board.
std::bitset<Board::CellCount> popCells(const Board& board, std::int32_t col, std::int32_t row) {
    Random scratchRandom;
    Board scratch(scratchRandom);
    scratch.extreme = board.extreme;
    scratch.cells = board.cells;
    for (Cell& c : scratch.cells) {
        c.marks = 0;
    }
    std::bitset<Board::CellCount> cells;
    if (scratch.selectAt(col, row) >= 2) {
        for (std::size_t i = 0; i < cells.size(); ++i) {
            cells[i] = (scratch.cells[i].marks & MarkGroup) != 0;
        }
    }
    return cells;
}

// One position of the search: the board, its generator and the level's points.
struct Position {
    Random random;
    Board board{random};
    std::int32_t points = 0;

    Position() = default;
    Position(const Position& other) : random(other.random), points(other.points) {
        board.extreme = other.board.extreme;
        board.cells = other.board.cells;
        board.dropCounter = other.board.dropCounter;
    }
    Position& operator=(const Position&) = delete;
};

// Plays a move as the game does, refills and settling included.
void apply(Position& p, const Move& move, std::int32_t target) {
    if (move.swap) {
        p.board.swapCells(move.c1, move.r1, move.c2, move.r2);
    }
    p.board.selectAt(move.col, move.row);
    p.board.removeMarked();
    p.points += move.points;
    // As the game: a level reached with nothing left to move ends before any refill.
    if (p.board.markMovers() || p.points < target) {
        settleCompletely(p.board, ColourCount);
    }
}

// Every pop and every swap-then-pop worth more than the pop of the same cells, best first.
std::vector<Move> candidates(Board& board) {
    std::vector<Move> moves;
    std::set<std::pair<std::int32_t, std::string>> seen;  // a group is one move, whichever of its cells is tapped
    const bool extreme = board.extreme != 0;
    const auto add = [&](Move move, std::int32_t swapKey, const std::bitset<Board::CellCount>& cells) {
        const auto n = static_cast<std::int32_t>(cells.count());
        if (n < 2 || !seen.insert({swapKey, cells.to_string()}).second) {
            return;
        }
        move.points = popPoints(n, extreme);
        moves.push_back(move);
    };
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            add(Move{false, 0, 0, 0, 0, col, row, 0}, -1, popCells(board, col, row));
            if (!extreme) {
                continue;
            }
            for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{0, 1}}) {
                const std::int32_t c2 = col + dc;
                const std::int32_t r2 = row + dr;
                if (!Board::onBoard(c2, r2) || board.trySwap(col, row, c2, r2) != 2) {
                    continue;
                }
                Random scratchRandom;
                Board swapped(scratchRandom);
                swapped.extreme = 1;
                swapped.cells = board.cells;
                swapped.swapCells(col, row, c2, r2);
                for (const auto& [pc, pr] : {std::pair{col, row}, std::pair{c2, r2}}) {
                    add(Move{true, col, row, c2, r2, pc, pr, 0}, col * 1000 + row * 100 + c2 * 10 + r2,
                        popCells(swapped, pc, pr));
                }
            }
        }
    }
    std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.points > b.points; });
    return moves;
}

// Depth first, best moves first, a few of them at each step: the first line of play that reaches the target.
bool search(const Position& from, std::int32_t target, std::int32_t depth, std::int64_t& budget,
            std::vector<Move>& line) {
    if (from.points >= target) {
        return true;
    }
    if (depth == 0 || budget <= 0) {
        return false;
    }
    Position probe(from);
    std::vector<Move> moves = candidates(probe.board);
    constexpr std::size_t Branching = 3;
    for (std::size_t i = 0; i < moves.size() && i < Branching; ++i) {
        --budget;
        Position next(from);
        apply(next, moves[i], target);
        line.push_back(moves[i]);
        if (search(next, target, depth - 1, budget, line)) {
            return true;
        }
        line.pop_back();
    }
    return false;
}

void printBoard(const Board& board) {
    std::cout << "board";
    for (const Cell& c : board.cells) {
        std::cout << ' ' << c.value;
    }
    std::cout << '\n';
}

}  // namespace

int main(int argc, char** argv) {
    const bool lowest = argc == 8 && std::string(argv[7]) == "lowest";
    if (argc != 7 && !lowest) {
        std::cerr << "usage: quorble_plan classic|extreme RANDOM DROPS LEVEL_POINTS TARGET MAX_MOVES [lowest] < cells\n";
        return 2;
    }
    Position start;
    start.board.extreme = std::string(argv[1]) == "extreme" ? 1 : 0;
    start.random.seed(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
    start.board.dropCounter = std::atoi(argv[3]);
    start.points = std::atoi(argv[4]);
    const std::int32_t target = std::atoi(argv[5]);
    const std::int32_t maxMoves = std::atoi(argv[6]);
    for (Cell& c : start.board.cells) {
        if (!(std::cin >> c.value)) {
            std::cerr << "quorble_plan: 100 cell values expected\n";
            return 2;
        }
    }
    std::vector<Move> line;
    std::int64_t budget = 200000;
    if (lowest || !search(start, target, maxMoves, budget, line)) {
        // No line reaches the target (or none is wanted): one move at a time to the end of the game.
        line.clear();
        Position p(start);
        for (std::int32_t i = 0; i < maxMoves && p.points < target; ++i) {
            std::vector<Move> moves = candidates(p.board);
            if (moves.empty()) {
                break;
            }
            const Move& move = lowest ? moves.back() : moves.front();
            apply(p, move, target);
            line.push_back(move);
        }
    }
    Position p(start);
    for (const Move& move : line) {
        apply(p, move, target);
        if (move.swap) {
            std::cout << "swap " << move.c1 << ' ' << move.r1 << ' ' << move.c2 << ' ' << move.r2 << ' ';
        }
        std::cout << "pop " << move.col << ' ' << move.row << ' ' << move.points << '\n';
        printBoard(p.board);
        std::cout << "random " << p.random.state() << ' ' << p.board.dropCounter << '\n';
    }
    return 0;
}
