// The strict verifier: whether a share code replays, and whether it may stand on the board of its day. One
// function for `quorble --verify`, the game and the score server.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace replay {

struct Replay;

// The longest code the verifier reads, in characters, and the most moves it replays: many times the longest honest
// daily game (FORMAT.md gives the sizes measured). Longer codes are refused before any work.
constexpr std::size_t MaxVerifiedCodeLength = 64 * 1024;
constexpr std::size_t MaxVerifiedMoves = 16 * 1024;

// Why a code may not stand on its day's board; `None` when it may. The names (`refusalName`) are stable: servers
// count refusals by them.
enum class Refusal : std::uint8_t {
    None,
    TooLong,        // longer than MaxVerifiedCodeLength, or more moves than MaxVerifiedMoves
    Unreadable,     // not a share code, damaged, or of a version this verifier does not know
    DoesNotReplay,  // its moves do not make the game it claims
    TooMuchWork,    // it asks for more work (hint searches) than its recorded pauses allow
    Version,        // not version 2: older codes replay, but their later boards and luck are the player's choice
    Ordinary,       // not a daily game
    Unfinished,     // the game has not ended
    BadDate,        // its date is not a calendar date
    FutureDate,     // its date lies after today
    FirstBoard,     // its first board is not the day's
    LaterBoard,     // a later board is not derived from the day
    Resume,         // a resumed stretch does not continue exactly where the game stood
    HintDraws,      // a daily game whose moves say the hint search drew from the board's generator
};

const char* refusalName(Refusal refusal);

struct Verdict {
    // The first question: the code reads, and its moves make the game it claims (score, level, end).
    bool replays = false;
    // The second: it may stand on the board of its day. Never true when `replays` is false.
    bool boardOk = false;
    Refusal refusal = Refusal::Unreadable;
    std::string reason;  // for the player: why it does not replay, or why it may not stand on the board

    // What the code holds; the game's figures only when it replays.
    std::uint8_t version = 0;
    bool extreme = false;
    std::uint32_t date = 0;  // YYYYMMDD of a daily game, 0 for an ordinary one
    std::int32_t score = 0;
    std::int32_t level = 0;
    bool ended = false;
    std::size_t moves = 0;
    // One per game, whatever the code's spelling: the rule set, the date and the pops and swaps the game made
    // (with the boards' seeds and the generator's place for an ordinary game). 64 hex digits; empty when the code
    // does not replay.
    std::string gameKey;
};

// Reads and replays `code` (a share code alone or at the end of an address), within a bound on its work (no code
// costs more than a few tens of milliseconds), and judges it for the board of its day. `today` (YYYYMMDD, UTC) is
// the caller's date: dates after it are refused; which days a board accepts is the caller's choice. `decoded`, when
// given, receives the replay of a code that reads.
Verdict verifyCode(std::string_view code, std::uint32_t today, Replay* decoded = nullptr);
// The same for a replay's binary form (what the replay files keep).
Verdict verifyBinary(const std::uint8_t* data, std::size_t size, std::uint32_t today, Replay* decoded = nullptr);

}  // namespace replay
