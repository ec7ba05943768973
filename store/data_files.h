// The data files in the installation folder: "scores.dat" (tables and sound switch), "save.dat", and the name
// entry kept while it is under way ("entry.dat").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class Game;

constexpr std::size_t ScoreFileSize = 1364;
constexpr std::size_t SaveFileSize = 116;
constexpr std::size_t EntryFileSize = SaveFileSize + 4;
constexpr std::size_t DevicePathUnits = 260;  // the zero included

// The folder followed by "\" and name; nothing when it would not fit a path of 260 units.
std::optional<std::u16string> dataFilePath(std::u16string_view folder, std::u16string_view name);

// Reads "scores.dat" into the tables and the raw sound byte into soundOn; false when the file does not open.
// A short file fills what it holds and leaves the rest as it was.
bool readScoreFile(Game& game);
// Writes "scores.dat" from the tables and the sound switch (1 or 0).
void writeScoreFile(const Game& game);
// Reads and deletes "save.dat": points, rule set, level and the cells. False when it does not open or does
// not hold a playable game (too short, a level below 1 or absurdly high, points below 0 or so high that their
// sum could overflow, a cell value outside -1..6).
bool readSavedGame(Game& game);
// Writes "save.dat" from the points, rule set, level and the board's cells.
void writeSavedGame(const Game& game);
// Deletes "save.dat", if there is one.
void removeSavedGame();
// The bytes of "save.dat" as they are (at most 64 KB), without reading or deleting the game; nothing when there
// is no such file.
std::optional<std::vector<std::uint8_t>> savedGameBytes();
// Puts "save.dat" back as `bytes` (through the same atomic replace).
void restoreSavedGame(const std::vector<std::uint8_t>& bytes);

// The name entry of a game just over, for a program that may be ended without warning while the name is typed
// (the page's): "entry.dat" holds the finished game in "save.dat"'s layout, then the place its score already took
// under "Player" as an int32 (-1 for none). Written through the same atomic replace.
void writePendingEntry(const Game& game, std::int32_t place);
// Reads "entry.dat" into the points, rule set, level and cells, and the place; the file stays. False, changing
// nothing, when there is none or it does not hold such an entry (the wrong size, a place outside -1..9, a game
// that readSavedGame would refuse, or a place whose entry in the tables read is not this score under "Player").
bool readPendingEntry(Game& game, std::int32_t& place);
// Deletes "entry.dat", if there is one.
void removePendingEntry();
