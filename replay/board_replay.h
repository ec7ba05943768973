// Replays a recorded game on a bare board, with the game's rules and progression but no window, clock or thread:
// the engine of the verifier (`verify.h`) and of the recorder's check of a resumed game, written apart from the
// game's own code.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "replay/replay.h"
#include "replay/sha256.h"
#include "replay/verify.h"

namespace replay {

// Why a segment or move does not follow, and the message for the player.
struct Fault {
    Refusal refusal = Refusal::None;
    std::string message;
};

// A moment a game may have been saved at and resumed from: the board at rest after a move, or at one of the
// settling steps of that move (a quit while the board settles saves it as it stands).
struct StandPoint {
    std::array<std::int8_t, 100> cells{};
    std::uint32_t generator = 0;  // the board generator's state then
    std::int32_t dropCounter = 0;
    std::int32_t step = 0;        // 0 at rest, else the settling step (1 for the board just after the pop)
};

// One game on a bare board, carried forward a segment and a move at a time.
class BoardGame {
public:
    // The rules of `rules`' version, rule set and date (only its header is read).
    explicit BoardGame(const Replay& rules);

    // The replay's next segment: a level's new board, or a resumed saved game, which must continue the game where
    // it stood (or start the record, `first`). False when it cannot come here.
    bool enter(const Segment& segment, bool first, Fault& fault);
    // One move. False when it does not follow the game: out of the generator's sequence, or after the board was
    // over.
    bool play(const Move& move, Fault& fault);

    const Board& board() const { return board_; }
    bool levelDone() const { return levelDone_; }  // the next move needs the next level's board
    bool ended() const { return ended_; }
    std::int32_t score() const;
    std::int32_t level() const { return level_; }
    std::int32_t totalPoints() const { return total_; }
    std::int32_t levelPoints() const { return levelPoints_; }
    std::uint32_t generatorState() const { return random_.state(); }
    std::int32_t dropCounter() const { return board_.dropCounter; }
    std::int32_t selCol() const { return selCol_; }
    std::int32_t selRow() const { return selRow_; }
    bool hintDraws() const { return hintDraws_; }  // a fair daily game's moves said the hint search drew

    // Where the game may have been saved since its last move: the saved game `s` is one of them, or none.
    std::optional<StandPoint> standPointOf(const Snapshot& s) const;
    // The game key so far (see verify.h); the game goes on unchanged.
    std::string key() const;

private:
    using Cells = std::array<std::int8_t, 100>;
    Cells cells() const;
    StandPoint here(std::int32_t step) const;
    bool runHintSearches(std::uint32_t draws);
    bool swapWithSelection(std::int32_t col, std::int32_t row);
    void pop(std::int32_t n, std::int32_t col, std::int32_t row);
    void addKey(char tag, std::initializer_list<std::uint32_t> values);

    bool extreme_;
    std::uint8_t version_;
    std::uint32_t fairDate_;  // the date of a fair daily game, else 0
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
    bool hintDraws_ = false;
    std::uint64_t idleDraws_ = 0;          // drawn by the hint search between moves, over the whole game
    std::vector<StandPoint> settleSteps_;  // of the last move
    Sha256 key_;
};

struct Outcome {
    std::int32_t score = 0;
    std::int32_t level = 0;
    bool ended = false;
    std::size_t moves = 0;
    bool startsFromSavedGame = false;  // the record begins with a resumed game whose beginning it does not hold
    bool hintDraws = false;            // a fair daily game whose moves carry hint draws, which it ignores
    Refusal refusal = Refusal::None;   // why the replay failed
    std::string gameKey;
};

// Called after each move, once the board has come to rest (on the next level's new board when the move finished
// a level), with the score shown then.
using MoveObserver = std::function<void(const Board& board, std::int32_t score)>;

// Replays every move. False with a message when the moves do not make a game (a move out of the generator's
// sequence, a board that does not follow) or, with `checkClaims`, when the game they make is not the one the replay
// claims (another score, level or end). `game`, when given, is left where the replay ends.
bool replayOnBoard(const Replay& replay, Outcome& outcome, std::string& error, const MoveObserver& observer = {},
                   bool checkClaims = true, std::optional<BoardGame>* game = nullptr);

// "YYYY-MM-DD" of a YYYYMMDD date.
std::string dateText(std::uint32_t yyyymmdd);

}  // namespace replay
