// The verifier: carries out a replay's moves on a board as the game would, level by level, and checks its claims.
#include "replay/board_replay.h"

#include <algorithm>
#include <cstdio>

#include "board/scoring.h"
#include "replay/daily.h"

namespace replay {
namespace {

// The hint search may run for days of idle play between two moves, but no longer than this many draws; and a
// whole replay holds years of idle play at most, which the verifier still walks through in well under a second.
constexpr std::uint32_t MaxIdleDraws = 2000000;
constexpr std::uint64_t MaxTotalIdleDraws = 20000000;
constexpr std::int32_t Colours = 5;
// The level-start wipe picks its two directions from the generator.
constexpr std::int32_t WipeDraws = 2;

std::int32_t addPoints(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

std::int32_t targetOf(bool extreme, std::int32_t level) {
    if (extreme) return static_cast<std::int32_t>(std::min<std::int64_t>(300 * std::int64_t{level} + 500, INT32_MAX));
    return level < 5 ? 50 * level + 150 : 400;
}

bool fail(std::string& error, const std::string& message) {
    error = message;
    return false;
}

}  // namespace

std::string dateText(std::uint32_t d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", d / 10000 % 10000, d / 100 % 100, d % 100);
    return text;
}

BoardGame::BoardGame(bool extreme) : extreme_(extreme), board_(random_) { board_.extreme = extreme ? 1 : 0; }

std::int32_t BoardGame::score() const { return addPoints(total_, levelPoints_); }

BoardGame::Cells BoardGame::cells() const {
    Cells out{};
    for (std::int32_t i = 0; i < Board::CellCount; ++i) {
        out[std::size_t(i)] = static_cast<std::int8_t>(board_.cellAt(i / 10, i % 10));
    }
    return out;
}

bool BoardGame::enter(const Segment& segment, bool first, std::string& error) {
    if (ended_) return fail(error, "the record goes on after the end of the game");
    if (!segment.resumed) {
        if (!first && !levelDone_) return fail(error, "a new board comes before its level was finished");
        random_.seed(segment.seed);
        board_.fillFromCurrentState(Colours);
        total_ = addPoints(total_, levelPoints_);
        levelPoints_ = 0;
        level_ += 1;
    } else {
        const Snapshot& s = segment.snapshot;
        if (!first) {
            const bool samePoints = s.level == level_ && s.totalPoints == total_ && s.levelPoints == levelPoints_;
            const bool settling =
                std::find(settleBoards_.begin(), settleBoards_.end(), s.cells) != settleBoards_.end();
            if (!samePoints || (s.cells != cells() && !settling)) {
                return fail(error, "the saved game it resumes is not where the recorded game stood");
            }
        }
        for (std::int32_t i = 0; i < Board::CellCount; ++i) board_.setCell(i / 10, i % 10, s.cells[std::size_t(i)]);
        level_ = s.level;
        total_ = s.totalPoints;
        levelPoints_ = s.levelPoints;
        random_.seed(segment.seed);
    }
    target_ = targetOf(extreme_, level_);
    levelDone_ = false;
    selCol_ = selRow_ = -1;
    settleBoards_.clear();
    for (std::int32_t k = 0; k < WipeDraws; ++k) random_.next();
    // A saved board without a move ends the game as soon as it is resumed.
    if (segment.resumed) ended_ = board_.noMovesLeft();
    begun_ = true;
    return true;
}

bool BoardGame::play(const Move& move, std::string& error) {
    if (!begun_ || ended_ || levelDone_) return fail(error, "it comes after the board was over");
    // Between moves only the hint search draws: the move's place must be reached by whole searches.
    if (move.idleDraws > MaxIdleDraws) return fail(error, "it waits longer before it than any game could");
    idleDraws_ += move.idleDraws;
    if (idleDraws_ > MaxTotalIdleDraws) return fail(error, "it waits longer between its moves than any game could");
    const std::uint32_t target = random_.draws() + move.idleDraws;
    std::int32_t col = 0;
    std::int32_t row = 0;
    while (random_.draws() < target) board_.findHint(col, row);
    if (random_.draws() != target) {
        return fail(error, "it does not follow the game (the hint search could not have drawn what it says)");
    }

    settleBoards_.clear();
    if (move.kind == MoveKind::Drag) {
        if (extreme_ && selCol_ >= 0 && !(move.col == selCol_ && move.row == selRow_)) {
            swapWithSelection(move.col, move.row);
        }
    } else if (!extreme_) {
        selCol_ = move.col;
        selRow_ = move.row;
        pop(board_.selectAt(move.col, move.row));
    } else if (move.col == selCol_ && move.row == selRow_) {
        pop(board_.selectAt(move.col, move.row));
    } else if (!swapWithSelection(move.col, move.row)) {
        selCol_ = move.col;
        selRow_ = move.row;
    }
    return true;
}

bool BoardGame::swapWithSelection(std::int32_t col, std::int32_t row) {
    const std::int32_t result = board_.trySwap(col, row, selCol_, selRow_);
    if (result == 0) return false;
    if (result == 2) board_.swapCells(col, row, selCol_, selRow_);
    selCol_ = selRow_ = -1;
    return true;
}

void BoardGame::pop(std::int32_t n) {
    if (n < 2) return;
    selCol_ = selRow_ = -1;
    board_.removeMarked();
    levelPoints_ = addPoints(levelPoints_, popPoints(n, extreme_));
    bool moving = board_.markMovers();
    if (!moving) {
        // The level target comes before any refill and before the end-of-game test.
        if (levelPoints_ >= target_) {
            levelDone_ = true;
            return;
        }
        if (board_.needsRefill()) board_.refill(Colours);
        moving = board_.markMovers();
    }
    if (!moving) {
        ended_ = board_.noMovesLeft();
        return;
    }
    settleBoards_.push_back(cells());
    for (;;) {
        board_.moveStep();
        if (board_.needsRefill()) board_.refill(Colours);
        settleBoards_.push_back(cells());
        if (board_.markMovers()) continue;
        if (levelPoints_ >= target_) {
            levelDone_ = true;
        } else {
            ended_ = board_.noMovesLeft();
        }
        return;
    }
}

bool replayOnBoard(const Replay& replay, Outcome& outcome, std::string& error, const MoveObserver& observer,
                   bool checkClaims) {
    outcome = Outcome{};
    const auto& segments = replay.segments;
    if (segments.empty()) return fail(error, "it holds no board");
    if (replay.dailyDate != 0 && (segments.front().resumed || segments.front().seed != dailySeed(replay.dailyDate))) {
        return fail(error, "it claims the daily board of " + dateText(replay.dailyDate) +
                               " but starts on another board");
    }
    outcome.startsFromSavedGame = segments.front().resumed;
    BoardGame game(replay.extreme);
    std::size_t entered = SIZE_MAX;  // a segment whose board the move that finished the level before began at once
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (entered != i && !game.enter(segments[i], i == 0, error)) {
            error = "board " + std::to_string(i + 1) + ": " + error;
            return false;
        }
        for (const Move& move : segments[i].moves) {
            ++outcome.moves;
            if (!game.play(move, error)) {
                error = "move " + std::to_string(outcome.moves) + ": " + error;
                return false;
            }
            if (game.levelDone() && i + 1 < segments.size() && !segments[i + 1].resumed) {
                if (!game.enter(segments[i + 1], false, error)) return false;
                entered = i + 1;
            }
            if (observer) observer(game.board(), game.score());
        }
    }
    outcome.score = game.score();
    outcome.level = game.level();
    outcome.ended = game.ended();
    if (!checkClaims) return true;
    if (outcome.ended != replay.ended) {
        return fail(error, replay.ended ? "it claims a finished game, but its moves leave the game unfinished"
                                        : "it claims an unfinished game, but its moves end the game");
    }
    if (outcome.score != replay.finalScore) {
        return fail(error, "it claims " + std::to_string(replay.finalScore) + " points, but its moves make " +
                               std::to_string(outcome.score));
    }
    if (outcome.level != replay.finalLevel) {
        return fail(error, "it claims level " + std::to_string(replay.finalLevel) + ", but its moves reach level " +
                               std::to_string(outcome.level));
    }
    return true;
}

}  // namespace replay
