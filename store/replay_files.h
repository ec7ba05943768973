// The replay files beside "scores.dat": "lastgame.dat" (the last game played) and "replays.dat" (one replay per
// high-score entry). Layouts in replay/FORMAT.md; both are replaced whole, like the other data files.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "replay/replay.h"

// The replays of the high-score entries, in the order of "scores.dat": Extreme places 1 to 10, then Classic.
struct ScoreReplays {
    static constexpr std::size_t Entries = 20;
    std::array<std::int32_t, Entries> scores{};               // the score each replay made
    std::array<std::vector<std::uint8_t>, Entries> replays;   // the replay's binary form; empty for none
    static std::size_t index(bool extreme, std::int32_t place) { return (extreme ? 0 : 10) + std::size_t(place); }
};

// False when the file is missing or is not a replay this version reads.
bool readLastReplay(replay::Replay& out);
void writeLastReplay(const replay::Replay& replay);

// A missing or damaged file reads as no replays at all.
ScoreReplays readScoreReplays();
void writeScoreReplays(const ScoreReplays& replays);
// Puts a replay in at place (0 the best) of a table, moving the later ones down as the table did.
void fileScoreReplay(bool extreme, std::int32_t place, std::int32_t score, const replay::Replay& replay);
