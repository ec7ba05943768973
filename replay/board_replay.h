// Replays a recorded game on a bare board, with the game's rules and progression but no window, clock or thread:
// the verifier of `quorble --verify` and of quorble-sim, written apart from the game's own code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/board.h"
#include "replay/replay.h"

namespace replay {

// One game on a bare board, carried forward a segment and a move at a time.
class BoardGame {
public:
    explicit BoardGame(bool extreme);

    // The replay's next segment: a level's new board, or a resumed saved game, which must continue the game where
    // it stood (or start the record, `first`). False with a message when it cannot come here.
    bool enter(const Segment& segment, bool first, std::string& error);
    // One move. False with a message when it does not follow the game: out of the generator's sequence, or after
    // the board was over.
    bool play(const Move& move, std::string& error);

    const Board& board() const { return board_; }
    bool levelDone() const { return levelDone_; }           // the next move needs the next level's board
    bool ended() const { return ended_; }
    std::int32_t score() const;
    std::int32_t level() const { return level_; }
    std::int32_t totalPoints() const { return total_; }
    std::int32_t levelPoints() const { return levelPoints_; }
    std::uint32_t generatorState() const { return random_.state(); }
    std::int32_t selCol() const { return selCol_; }
    std::int32_t selRow() const { return selRow_; }

private:
    using Cells = std::array<std::int8_t, 100>;
    Cells cells() const;
    bool swapWithSelection(std::int32_t col, std::int32_t row);
    void pop(std::int32_t n);

    bool extreme_;
    Random random_;
    Board board_;
    std::int32_t level_ = 0;
    std::int32_t target_ = 0;
    std::int32_t total_ = 0;
    std::int32_t levelPoints_ = 0;
    std::int32_t selCol_ = -1;
    std::int32_t selRow_ = -1;
    bool levelDone_ = false;
    bool ended_ = false;
    bool begun_ = false;
    std::uint64_t idleDraws_ = 0;  // drawn by the hint search between moves, over the whole game
    std::vector<Cells> settleBoards_;  // the boards a game quit while the last move settled may have been saved with
};

struct Outcome {
    std::int32_t score = 0;
    std::int32_t level = 0;
    bool ended = false;
    std::size_t moves = 0;
    bool startsFromSavedGame = false;  // the record begins with a resumed game whose beginning it does not hold
};

// Called after each move, once the board has come to rest (on the next level's new board when the move finished
// a level), with the score shown then.
using MoveObserver = std::function<void(const Board& board, std::int32_t score)>;

// Replays every move. False with a message when the moves do not make a game (a move out of the generator's
// sequence, a board that does not follow) or, with `checkClaims`, when the game they make is not the one the replay
// claims (another score, level or end).
bool replayOnBoard(const Replay& replay, Outcome& outcome, std::string& error, const MoveObserver& observer = {},
                   bool checkClaims = true);

// "YYYY-MM-DD" of a YYYYMMDD date.
std::string dateText(std::uint32_t yyyymmdd);

}  // namespace replay
