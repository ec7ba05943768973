// The verifier's engine: carries out a replay's moves on a board as the game would, level by level, and checks
// its claims.
#include "replay/board_replay.h"

#include <algorithm>
#include <cstdio>

#include "board/scoring.h"
#include "replay/daily.h"

namespace replay {
namespace {

constexpr std::int32_t Colours = 5;
// The level-start wipe picks its two directions from the generator (in a fair daily game, from the other one).
constexpr std::int32_t WipeDraws = 2;
// The hint timer fires every 10 s, and a search makes at most 11 tries of two draws. A pause recorded as t tenths
// of a second lasted less than t + 1 tenths, and so holds at most (t + 1) / 100 + 1 expiries, and one more when
// the window thread was busy at an expiry and took it late.
constexpr std::uint32_t HintPeriodTenths = 100;
constexpr std::uint32_t MostDrawsPerSearch = 22;
// Over a whole game, the searches the verifier walks through: about three weeks of a board left waiting, and a
// few milliseconds of work.
constexpr std::uint64_t MaxTotalIdleDraws = 4000000;

std::int32_t addPoints(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(sum);
}

std::int32_t targetOf(bool extreme, std::int32_t level) {
    if (extreme) return static_cast<std::int32_t>(std::min<std::int64_t>(300 * std::int64_t{level} + 500, INT32_MAX));
    return level < 5 ? 50 * level + 150 : 400;
}

bool fail(Fault& fault, Refusal refusal, const std::string& message) {
    fault = {refusal, message};
    return false;
}

}  // namespace

std::string dateText(std::uint32_t d) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", d / 10000 % 10000, d / 100 % 100, d % 100);
    return text;
}

BoardGame::BoardGame(const Replay& rules)
    : extreme_(rules.extreme),
      version_(rules.version),
      fairDate_(rules.fairDaily() ? rules.dailyDate : 0),
      board_(random_) {
    board_.extreme = extreme_ ? 1 : 0;
    // An ordinary game's key also holds where its generator stood, so the version whose rules placed it counts.
    addKey('Q', {extreme_ ? 1u : 0u, fairDate_, fairDate_ != 0 ? 0u : version_});
}

std::int32_t BoardGame::score() const { return addPoints(total_, levelPoints_); }

BoardGame::Cells BoardGame::cells() const {
    Cells out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::int8_t>(board_.cells[i].value);
    return out;
}

StandPoint BoardGame::here(std::int32_t step) const { return {cells(), random_.state(), board_.dropCounter, step}; }

void BoardGame::addKey(char tag, std::initializer_list<std::uint32_t> values) {
    // The tag says how many values follow, each in 7-bit groups: no two sequences of events give the same bytes.
    std::uint8_t bytes[1 + 5 * 8];
    std::size_t n = 0;
    bytes[n++] = static_cast<std::uint8_t>(tag);
    for (std::uint32_t v : values) {
        for (; v >= 0x80; v >>= 7) bytes[n++] = static_cast<std::uint8_t>(v | 0x80);
        bytes[n++] = static_cast<std::uint8_t>(v);
    }
    key_.add(bytes, n);
}

std::string BoardGame::key() const {
    Sha256 copy = key_;
    return copy.hex();
}

std::optional<StandPoint> BoardGame::standPointOf(const Snapshot& s) const {
    if (s.level != level_ || s.totalPoints != total_ || s.levelPoints != levelPoints_) return std::nullopt;
    if (s.cells == cells()) return here(0);
    for (const StandPoint& p : settleSteps_) {
        if (p.cells == s.cells) return p;
    }
    return std::nullopt;
}

bool BoardGame::enter(const Segment& segment, bool first, Fault& fault) {
    if (ended_) return fail(fault, Refusal::DoesNotReplay, "the record goes on after the end of the game");
    const bool fair = fairDate_ != 0;
    if (!segment.resumed) {
        if (!first && !levelDone_) {
            return fail(fault, Refusal::DoesNotReplay, "a new board comes before its level was finished");
        }
        if (fair && segment.seed != dailyBoardSeed(fairDate_, level_ + 1)) {
            return fail(fault, first ? Refusal::FirstBoard : Refusal::LaterBoard,
                        "its board of level " + std::to_string(level_ + 1) + " is not the one of " +
                            dateText(fairDate_));
        }
        random_.seed(segment.seed);
        board_.fillFromCurrentState(Colours);
        total_ = addPoints(total_, levelPoints_);
        levelPoints_ = 0;
        level_ += 1;
        if (!fair) addKey('N', {segment.seed});
    } else {
        const Snapshot& s = segment.snapshot;
        if (fair && first) {
            return fail(fault, Refusal::FirstBoard,
                        "it begins with a saved game instead of the first board of " + dateText(fairDate_));
        }
        std::int32_t step = 0;
        if (!first) {
            const std::optional<StandPoint> at = standPointOf(s);
            // A fair daily game continues its generator and its count of dropped-in bubbles exactly.
            const bool exact = at && at->generator == segment.seed && at->dropCounter == segment.dropCounter;
            if (!at || (fair && !exact)) {
                return fail(fault, Refusal::Resume, "the saved game it resumes is not where the recorded game stood");
            }
            step = at->step;
        }
        for (std::int32_t i = 0; i < Board::CellCount; ++i) board_.setCell(i / 10, i % 10, s.cells[std::size_t(i)]);
        level_ = s.level;
        total_ = s.totalPoints;
        levelPoints_ = s.levelPoints;
        random_.seed(segment.seed);
        // Version 1 kept no count: the game starts it again at 0, as in any program just started.
        board_.dropCounter = version_ >= 2 ? segment.dropCounter : 0;
        if (!fair) {
            addKey('R', {segment.seed, std::uint32_t(board_.dropCounter), std::uint32_t(level_), std::uint32_t(total_),
                         std::uint32_t(levelPoints_)});
            const Cells c = cells();
            key_.add(reinterpret_cast<const std::uint8_t*>(c.data()), c.size());
        } else if (step != 0) {
            // Saved while the board settled: the game goes on from that step, which changes what follows.
            addKey('S', {std::uint32_t(step)});
        }
    }
    target_ = targetOf(extreme_, level_);
    levelDone_ = false;
    selCol_ = selRow_ = -1;
    settleSteps_.clear();
    if (!fair) random_.skip(WipeDraws);
    // A saved board without a move ends the game as soon as it is resumed.
    if (segment.resumed) ended_ = board_.noMovesLeft();
    begun_ = true;
    return true;
}

bool BoardGame::runHintSearches(std::uint32_t draws) {
    // A search changes nothing on the board, so whether a try finds something depends only on its cell: a colour
    // in a group of at least 3.
    const std::array<std::int32_t, 100> sizes = board_.groupSizes();
    std::array<bool, 100> found{};
    bool any = false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        found[i] = sizes[i] >= 3;
        any = any || found[i];
    }
    constexpr std::uint32_t tries = MostDrawsPerSearch / 2;
    if (!any) {
        // Every search fails all its tries.
        if (draws % MostDrawsPerSearch != 0) return false;
        random_.skip(draws);
        return true;
    }
    while (draws > 0) {
        for (std::uint32_t t = 0; t < tries; ++t) {
            if (draws < 2) return false;  // the count ends inside a search
            draws -= 2;
            const std::int32_t col = random_.scaled(Board::Cols);
            const std::int32_t row = random_.scaled(Board::Rows);
            if (Board::onBoard(col, row) && found[std::size_t(col * 10 + row)]) break;
        }
    }
    return true;
}

bool BoardGame::play(const Move& move, Fault& fault) {
    if (!begun_ || ended_ || levelDone_) {
        return fail(fault, Refusal::DoesNotReplay, "it comes after the board was over");
    }
    if (fairDate_ != 0) {
        // The board's generator moves only with the moves: a count of hint draws belongs to no daily game.
        if (move.idleDraws != 0) hintDraws_ = true;
    } else if (move.idleDraws != 0) {
        // Between moves only the hint search draws: the move's place must be reached by whole searches, as many
        // as the hint timer could have started in the pause.
        const std::uint64_t searches = (std::uint64_t{move.waitTenths} + 1) / HintPeriodTenths + 2;
        if (move.idleDraws > searches * MostDrawsPerSearch) {
            return fail(fault, Refusal::DoesNotReplay,
                        "it does not follow the game (the hint search drew more before it than its pause allows)");
        }
        idleDraws_ += move.idleDraws;
        if (idleDraws_ > MaxTotalIdleDraws) {
            return fail(fault, Refusal::TooMuchWork, "it waits longer between its moves than the verifier follows");
        }
        if (!runHintSearches(move.idleDraws)) {
            return fail(fault, Refusal::DoesNotReplay,
                        "it does not follow the game (the hint search could not have drawn what it says)");
        }
    }

    settleSteps_.clear();
    if (move.kind == MoveKind::Drag) {
        if (extreme_ && selCol_ >= 0 && !(move.col == selCol_ && move.row == selRow_)) {
            swapWithSelection(move.col, move.row);
        }
    } else if (!extreme_) {
        selCol_ = move.col;
        selRow_ = move.row;
        pop(board_.selectAt(move.col, move.row), move.col, move.row);
    } else if (move.col == selCol_ && move.row == selRow_) {
        pop(board_.selectAt(move.col, move.row), move.col, move.row);
    } else if (!swapWithSelection(move.col, move.row)) {
        selCol_ = move.col;
        selRow_ = move.row;
    }
    return true;
}

bool BoardGame::swapWithSelection(std::int32_t col, std::int32_t row) {
    const std::int32_t result = board_.trySwap(col, row, selCol_, selRow_);
    if (result == 0) return false;
    if (result == 2) {
        const auto a = std::uint32_t(col * 10 + row);
        const auto b = std::uint32_t(selCol_ * 10 + selRow_);
        addKey('W', {std::min(a, b), std::max(a, b), fairDate_ == 0 ? random_.draws() : 0u});
        board_.swapCells(col, row, selCol_, selRow_);
    }
    selCol_ = selRow_ = -1;
    return true;
}

void BoardGame::pop(std::int32_t n, std::int32_t col, std::int32_t row) {
    if (n < 2) return;
    // A bomb is named by its cell, a group by its first cell wherever it was tapped: on the board the game stands
    // on, either names one pop.
    std::uint32_t first = std::uint32_t(col * 10 + row);
    const bool bomb = board_.cellAt(col, row) == CellBomb;
    if (!bomb) {
        first = 0;
        while ((board_.cells[first].marks & MarkGroup) == 0) ++first;
    }
    addKey(bomb ? 'B' : 'P', {first, fairDate_ == 0 ? random_.draws() : 0u});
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
    settleSteps_.push_back(here(1));
    for (;;) {
        board_.moveStep();
        if (board_.needsRefill()) board_.refill(Colours);
        settleSteps_.push_back(here(std::int32_t(settleSteps_.size()) + 1));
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
                   bool checkClaims, std::optional<BoardGame>* kept) {
    outcome = Outcome{};
    const auto refuse = [&](Refusal refusal, const std::string& message) {
        outcome.refusal = refusal;
        error = message;
        return false;
    };
    const auto& segments = replay.segments;
    if (segments.empty()) return refuse(Refusal::DoesNotReplay, "it holds no board");
    if (replay.dailyDate != 0 && !isCalendarDate(replay.dailyDate)) {
        return refuse(Refusal::BadDate, "its date, " + dateText(replay.dailyDate) + ", is not a day of the calendar");
    }
    // Version 1 seeded only a daily game's first board from its date.
    if (replay.dailyDate != 0 && !replay.fairDaily() &&
        (segments.front().resumed || segments.front().seed != dailySeed(replay.dailyDate))) {
        return refuse(Refusal::FirstBoard,
                      "it claims the daily board of " + dateText(replay.dailyDate) + " but starts on another board");
    }
    outcome.startsFromSavedGame = segments.front().resumed;
    std::optional<BoardGame> local;
    std::optional<BoardGame>& game = kept != nullptr ? *kept : local;
    game.emplace(replay);
    Fault fault;
    std::size_t entered = SIZE_MAX;  // a segment whose board the move that finished the level before began at once
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (entered != i && !game->enter(segments[i], i == 0, fault)) {
            return refuse(fault.refusal, "board " + std::to_string(i + 1) + ": " + fault.message);
        }
        for (const Move& move : segments[i].moves) {
            ++outcome.moves;
            if (!game->play(move, fault)) {
                return refuse(fault.refusal, "move " + std::to_string(outcome.moves) + ": " + fault.message);
            }
            if (game->levelDone() && i + 1 < segments.size() && !segments[i + 1].resumed) {
                if (!game->enter(segments[i + 1], false, fault)) {
                    return refuse(fault.refusal, "board " + std::to_string(i + 2) + ": " + fault.message);
                }
                entered = i + 1;
            }
            if (observer) observer(game->board(), game->score());
        }
    }
    outcome.score = game->score();
    outcome.level = game->level();
    outcome.ended = game->ended();
    outcome.hintDraws = game->hintDraws();
    outcome.gameKey = game->key();
    if (!checkClaims) return true;
    if (outcome.ended != replay.ended) {
        return refuse(Refusal::DoesNotReplay, replay.ended
                                                  ? "it claims a finished game, but its moves leave the game unfinished"
                                                  : "it claims an unfinished game, but its moves end the game");
    }
    if (outcome.score != replay.finalScore) {
        return refuse(Refusal::DoesNotReplay, "it claims " + std::to_string(replay.finalScore) +
                                                  " points, but its moves make " + std::to_string(outcome.score));
    }
    if (outcome.level != replay.finalLevel) {
        return refuse(Refusal::DoesNotReplay, "it claims level " + std::to_string(replay.finalLevel) +
                                                  ", but its moves reach level " + std::to_string(outcome.level));
    }
    return true;
}

}  // namespace replay
