// What the game shows, told to a host that speaks for the screen (the page's live region) whenever it changes.
#pragma once

#include <cstdint>
#include <functional>

struct GameStatus {
    enum class Screen : std::uint8_t {
        Title,        // the title, or nothing yet
        ScoreTable,   // the high-score table of `extreme`'s rule set
        LevelScreen,  // the picture of the level being started
        Board,        // a game in play
        GameOver,     // the game-over picture over the final board
        NameEntry,    // the name dialog of a game just over
    };
    Screen screen = Screen::Title;
    bool extreme = false;
    std::int32_t level = 0;
    std::int32_t score = 0;         // the points of the finished levels and of this one
    std::int32_t levelPoints = 0;
    std::int32_t levelTarget = 0;
    std::int32_t selCol = -1;       // Extreme: the selected bubble, -1 for none
    std::int32_t selRow = -1;
    std::int32_t hintCol = -1;      // the hint being shown, -1 for none
    std::int32_t hintRow = -1;
    std::int32_t languageId = 0;    // the language pack's locale id, 0 for the built-in English
    std::uint32_t dailyDate = 0;    // YYYYMMDD while the game under way is a daily board
    bool watching = false;          // a replay is being watched ...
    std::uint32_t speed = 1;        // ... at this many times its recorded pace
    bool watchedToEnd = false;      // ... and every move of it has been shown

    bool operator==(const GameStatus&) const = default;
};

// Called on the animation thread, with the game lock held: it must not wait for either of the game's threads.
using StatusListener = std::function<void(const GameStatus&)>;
