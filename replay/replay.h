// A recorded game: the seed of every board, each move the player made, and the result the game reached.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace replay {

// What the share code's first byte says; a reader refuses any version it does not know (see FORMAT.md). Version 2
// plays daily games by rules that are fair to every player of the day; version 1 is still read and replayed.
constexpr std::uint8_t FormatVersion = 2;
constexpr std::uint8_t FirstFormatVersion = 1;

enum class MoveKind : std::uint8_t {
    Tap = 0,   // a tap carried out on the board (Classic pop, Extreme select, pop or swap)
    Drag = 1,  // an Extreme drag from the selection onto a neighbour that swapped the two
};

struct Move {
    MoveKind kind = MoveKind::Tap;
    std::int32_t col = 0;  // 0..10: a tap right of the board (the window is 242 pixels wide) lands in column 10
    std::int32_t row = 0;  // 0..9
    // Draws the hint search made while the player waited before the move, as often as the hint timer fired. Every
    // other draw follows from the moves themselves, so this places the move in the generator's sequence exactly.
    std::uint32_t idleDraws = 0;
    std::uint32_t waitTenths = 0;  // the player's pause before the move, in tenths of a second (for playback)
};

// A saved game as it was resumed: the fields "save.dat" holds.
struct Snapshot {
    std::int32_t level = 1;
    std::int32_t totalPoints = 0;
    std::int32_t levelPoints = 0;
    std::array<std::int8_t, 100> cells{};  // column-major, -1 empty, 0..4 colours, 5 black, 6 bomb
};

// One stretch of play on one board: from a level's new board, or from a resumed saved game to the next level.
struct Segment {
    bool resumed = false;
    // A new board: the seed its fill took. A resumed game: the generator's state when it was resumed.
    std::uint32_t seed = 0;
    Snapshot snapshot;  // only when resumed
    // Only when resumed: the board's count of dropped-in bubbles then (version 1 has none: a resumed game's count
    // starts at 0, as in a program just started).
    std::int32_t dropCounter = 0;
    std::vector<Move> moves;
};

struct Replay {
    // The rules the record was made by: version 2 plays a daily game on boards seeded from its date and level,
    // with the hint search and the board effects drawing from a generator of their own.
    std::uint8_t version = FormatVersion;
    bool extreme = false;
    std::uint32_t dailyDate = 0;  // YYYYMMDD (UTC) of a daily board, 0 for an ordinary game
    bool ended = false;           // the game reached its end; otherwise the replay stops where the game stands
    std::int32_t finalScore = 0;  // what the game showed when the replay was taken
    std::int32_t finalLevel = 0;
    std::vector<Segment> segments;

    // A daily game played by the rules that give every player of the day the same boards for the same moves.
    bool fairDaily() const { return dailyDate != 0 && version >= 2; }

    std::size_t moveCount() const {
        std::size_t n = 0;
        for (const Segment& s : segments) n += s.moves.size();
        return n;
    }
};

}  // namespace replay
