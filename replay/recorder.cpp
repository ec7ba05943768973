// The recorder's bookkeeping: segments per board, moves placed in the generator's sequence.
#include "replay/recorder.h"

#include <algorithm>
#include <optional>
#include <string>

#include "replay/board_replay.h"

namespace replay {

// Leaves the recorder inactive: until `startGame` or `resumed` sets `active_` again, the other
// calls return without recording.
void Recorder::clear() {
    replay_ = Replay{};
    active_ = false;
}

void Recorder::startGame(bool extreme, std::uint32_t dailyDate) {
    replay_ = Replay{};
    replay_.extreme = extreme;
    replay_.dailyDate = dailyDate;
    active_ = true;
}

// Opens the segment that later moves are appended to. Pending hint draws are dropped because they
// belong to the sequence before this seed, and the first move's wait counts from here.
void Recorder::boardSeeded(std::uint32_t seed, std::uint64_t nowMs) {
    if (!active_) return;
    Segment segment;
    segment.seed = seed;
    replay_.segments.push_back(segment);
    idleDraws_ = 0;
    lastMs_ = nowMs;
}

Resumption Recorder::resumed(bool extreme, const Snapshot& snapshot, std::uint32_t generatorState,
                             std::int32_t dropCounter, std::uint64_t nowMs, const Replay* earlier) {
    Resumption result;
    Segment segment;
    segment.resumed = true;
    segment.seed = generatorState;
    segment.dropCounter = dropCounter;
    segment.snapshot = snapshot;
    // The earlier record goes on only when this saved game is where its moves left the game; any other saved game
    // (one kept by an older version, one edited, or a record that could not be written) begins a record of its own.
    if (earlier != nullptr && !earlier->ended && earlier->extreme == extreme) {
        std::optional<BoardGame> game;
        Outcome outcome;
        std::string error;
        // Claims are not checked, so only the moves have to hold up; `game` is left where they
        // end, ready to be compared with the snapshot.
        if (replayOnBoard(*earlier, outcome, error, {}, false, &game)) {
            if (const std::optional<StandPoint> at = game->standPointOf(snapshot)) {
                result.continued = true;
                if (earlier->fairDaily()) {
                    result.fairDailyDate = earlier->dailyDate;
                    // A fair daily game takes its generator state and drop counter from the
                    // replayed moves, replacing the caller's values in both the segment and the
                    // result.
                    result.generatorState = segment.seed = at->generator;
                    result.dropCounter = segment.dropCounter = at->dropCounter;
                }
            }
        }
    }
    if (result.continued) {
        replay_ = *earlier;
    } else {
        replay_ = Replay{};
        replay_.extreme = extreme;
    }
    replay_.segments.push_back(segment);
    replay_.finalLevel = snapshot.level;
    replay_.finalScore = snapshot.totalPoints + snapshot.levelPoints;
    active_ = true;
    idleDraws_ = 0;
    lastMs_ = nowMs;
    return result;
}

// Adds up over several searches until the next move takes the sum and resets it.
void Recorder::hintSearched(std::uint32_t draws) {
    if (active_) idleDraws_ += draws;
}

void Recorder::move(MoveKind kind, std::int32_t col, std::int32_t row, std::uint64_t nowMs) {
    if (!active_ || replay_.segments.empty()) return;
    Move m;
    m.kind = kind;
    m.col = std::clamp(col, 0, 10);
    m.row = std::clamp(row, 0, 9);
    m.idleDraws = idleDraws_;
    idleDraws_ = 0;
    // Whole tenths of a second: 1250 ms gives 12, and the remaining 50 ms are not carried over. A
    // clock that stood still or went back gives 0.
    const std::uint64_t waited = nowMs > lastMs_ ? (nowMs - lastMs_) / 100 : 0;
    m.waitTenths = static_cast<std::uint32_t>(std::min<std::uint64_t>(waited, UINT32_MAX));
    lastMs_ = nowMs;
    replay_.segments.back().moves.push_back(m);
}

void Recorder::dropLastMove() {
    if (!active_) return;
    // The newest segment may have no moves yet, for instance when a new board was seeded after the
    // move, so the search goes back to the last segment that has one. Emptied segments stay.
    for (auto it = replay_.segments.rbegin(); it != replay_.segments.rend(); ++it) {
        if (!it->moves.empty()) {
            it->moves.pop_back();
            return;
        }
    }
}

void Recorder::standing(std::int32_t score, std::int32_t level, bool ended) {
    if (!active_) return;
    replay_.finalScore = score;
    replay_.finalLevel = level;
    replay_.ended = ended;
}

}  // namespace replay
