// Byte-exact reading and writing of "scores.dat" and "save.dat" (little-endian integers, UTF-16LE names).
#include "store/data_files.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/game.h"
#include "platform/files.h"
#include "store/settings.h"

namespace {

// Stores the score tables, a game in progress and a name entry still to be made as three
// fixed-layout files in the data folder. The public functions build their paths with dataFilePath
// and do nothing, or report failure, when a path is too long. savedGameImage and takeSavedGame are
// the two halves of one layout, and the entry file is that image with a place added. A short score
// file is accepted, with the missing part left as the game has it, while a saved game or an entry
// is taken whole or not at all. Entries are checked against the score tables in memory, so those
// must be loaded first.
constexpr std::u16string_view ScoreFileName = u"scores.dat";
constexpr std::u16string_view SaveFileName = u"save.dat";
constexpr std::u16string_view EntryFileName = u"entry.dat";
constexpr std::int32_t MaxSavedLevel = 1000000;  // far beyond any real game; keeps the targets in range
// Far beyond any real game too, and two of them still add up within 32 bits.
constexpr std::int32_t MaxSavedPoints = 1000000000;

// Closes the file on every path out.
struct FileCloser {
    plat::File* file;
    ~FileCloser() {
        if (file != nullptr) {
            plat::closeFile(file);
        }
    }
};

// Lowest byte first, whatever the machine's own order: 258 becomes 02 01 00 00.
void putInt(std::vector<std::uint8_t>& out, std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(u >> shift));
    }
}

// Each byte is widened to unsigned before its shift, as a high byte of 0x80 or more would not fit
// a signed int. FF FF FF FF comes back as -1, a value the entry file may hold as its place.
std::int32_t getInt(const std::uint8_t* bytes) {
    const std::uint32_t u = std::uint32_t(bytes[0]) | (std::uint32_t(bytes[1]) << 8) |
                            (std::uint32_t(bytes[2]) << 16) | (std::uint32_t(bytes[3]) << 24);
    return static_cast<std::int32_t>(u);
}

void putInts(std::vector<std::uint8_t>& out, const std::int32_t (&values)[TableSize]) {
    for (std::int32_t v : values) {
        putInt(out, v);
    }
}

// Writes every slot at full length, including the units after a name's zero, so the fields behind
// it keep fixed offsets.
void putNames(std::vector<std::uint8_t>& out, const char16_t (&names)[TableSize][NameLength]) {
    for (const auto& slot : names) {
        for (char16_t c : slot) {
            out.push_back(static_cast<std::uint8_t>(c & 0xFF));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    }
}

// Reads one field the way the file holds it: the bytes that are there replace the field's own, the rest stay.
bool readField(plat::File* file, std::uint8_t* field, std::uint32_t size) {
    // Reads into a buffer of its own so that a failed read leaves the field alone. If only 1 byte
    // of a 4-byte field arrives, the other 3 keep their values.
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t got = 0;
    if (!plat::readFile(file, bytes.data(), size, got)) {
        return false;
    }
    std::memcpy(field, bytes.data(), got < size ? got : size);
    return got == size;
}

// The present values are first laid out as the file would hold them, so a short file replaces just
// what it covers. With 6 bytes there, the first value is new, the second has its two low bytes
// replaced and the rest stay.
void readInts(plat::File* file, std::int32_t (&values)[TableSize]) {
    std::array<std::uint8_t, 4 * TableSize> bytes{};
    for (std::int32_t i = 0; i < TableSize; ++i) {
        const auto u = static_cast<std::uint32_t>(values[i]);
        for (int b = 0; b < 4; ++b) {
            bytes[std::size_t(4 * i + b)] = static_cast<std::uint8_t>(u >> (8 * b));
        }
    }
    readField(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    for (std::int32_t i = 0; i < TableSize; ++i) {
        values[i] = getInt(&bytes[std::size_t(4 * i)]);
    }
}

// Works like readInts, on a flat run of units: i / NameLength is the slot and i % NameLength the
// unit in it. With 32 units to a slot, i = 33 is the second unit of the second name.
void readNames(plat::File* file, char16_t (&names)[TableSize][NameLength]) {
    std::array<std::uint8_t, 2 * TableSize * NameLength> bytes{};
    for (std::size_t i = 0; i < std::size_t(TableSize * NameLength); ++i) {
        const char16_t c = names[i / NameLength][i % NameLength];
        bytes[2 * i] = static_cast<std::uint8_t>(c & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    }
    readField(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    for (std::size_t i = 0; i < std::size_t(TableSize * NameLength); ++i) {
        names[i / NameLength][i % NameLength] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    // A slot without its zero would run into the next one: the 32nd unit is always the end.
    for (auto& slot : names) {
        slot[NameLength - 1] = u'\0';
    }
}

// True only when every byte was written. The writers below do not use the answer.
bool writeAll(std::u16string_view path, const std::vector<std::uint8_t>& bytes) {
    FileCloser out{plat::createAlways(path)};
    if (out.file == nullptr) {
        return false;
    }
    std::uint32_t written = 0;
    return plat::writeFile(out.file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written) &&
           written == bytes.size();
}

// The first `size` bytes of a file (fewer when it is shorter); false when it does not open.
bool readStart(std::u16string_view path, std::uint8_t* bytes, std::uint32_t size, std::uint32_t& got) {
    FileCloser in{plat::openExisting(path)};
    if (in.file == nullptr) {
        return false;
    }
    if (!plat::readFile(in.file, bytes, size, got)) {
        // A file that opens but cannot be read counts as an empty one, so callers find out from
        // got and not from the returned value.
        got = 0;
    }
    return true;
}

// "save.dat"'s layout: points, rule set, level and the cells.
std::vector<std::uint8_t> savedGameImage(const Game& game) {
    // The integers lie at offsets 0, 4, 8 and 12 and the cells start at 16. takeSavedGame reads by
    // these numbers, so the two must change together.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(SaveFileSize);
    putInt(bytes, game.totalPoints);
    putInt(bytes, game.levelPoints);
    putInt(bytes, game.extremeMode != 0 ? 1 : 0);
    putInt(bytes, game.level);
    // Cells go column by column: with 10 rows, column 2, row 3 lands at 16 + 2 * 10 + 3 = 39.
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            bytes.push_back(static_cast<std::uint8_t>(static_cast<std::int8_t>(game.board.cellAt(col, row))));
        }
    }
    return bytes;
}

// The game of SaveFileSize bytes in "save.dat"'s layout into `game`; false, changing nothing, when it does not
// hold a playable game.
bool takeSavedGame(const std::uint8_t* bytes, Game& game) {
    // All checks run before the first assignment to the game, and any new one belongs up here too,
    // or a refused file would leave the game half changed.
    const std::int32_t level = getInt(&bytes[12]);
    if (level < 1 || level > MaxSavedLevel) {
        return false;
    }
    const std::int32_t totalPoints = getInt(&bytes[0]);
    const std::int32_t levelPoints = getInt(&bytes[4]);
    if (totalPoints < 0 || totalPoints > MaxSavedPoints || levelPoints < 0 || levelPoints > MaxSavedPoints) {
        return false;
    }
    for (std::size_t i = 16; i < SaveFileSize; ++i) {
        // Cells are signed, so both bounds are needed: a byte of 200 reads as -56.
        const auto value = static_cast<std::int8_t>(bytes[i]);
        if (value < CellEmpty || value > CellBomb) {
            return false;
        }
    }
    game.totalPoints = totalPoints;
    game.levelPoints = levelPoints;
    game.extremeMode = getInt(&bytes[8]) != 0 ? 1 : 0;
    game.level = level;
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            // The 10 has to equal Board::Rows, the number of cells savedGameImage writes for each
            // column.
            game.board.setCell(col, row, static_cast<std::int8_t>(bytes[std::size_t(16 + col * 10 + row)]));
        }
    }
    return true;
}

}  // namespace

// Adds the backslash itself, so the folder comes without one at its end. A path of exactly
// DevicePathUnits units is refused as well.
std::optional<std::u16string> dataFilePath(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    path += u'\\';
    path += name;
    if (path.size() >= DevicePathUnits) {
        return std::nullopt;
    }
    return path;
}

// Each read goes on where the last one stopped, so the order must match writeScoreFile, with
// Extreme before Classic. True means that the file opened, even if it was short.
bool readScoreFile(Game& game) {
    const auto path = dataFilePath(dataFolder(), ScoreFileName);
    if (!path) {
        return false;
    }
    FileCloser in{plat::openExisting(*path)};
    if (in.file == nullptr) {
        return false;
    }
    readInts(in.file, game.extremeScores);
    readInts(in.file, game.classicScores);
    readNames(in.file, game.extremeNames);
    readNames(in.file, game.classicNames);
    // The flag fills four bytes, of which the first counts. Starting from the present setting
    // keeps it when the file ends earlier.
    std::array<std::uint8_t, 4> sound{game.soundOn, 0, 0, 0};
    readField(in.file, sound.data(), 4);
    game.soundOn = sound[0];
    return true;
}

void writeScoreFile(const Game& game) {
    const auto path = dataFilePath(dataFolder(), ScoreFileName);
    if (!path) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(ScoreFileSize);
    putInts(bytes, game.extremeScores);
    putInts(bytes, game.classicScores);
    putNames(bytes, game.extremeNames);
    putNames(bytes, game.classicNames);
    bytes.push_back(game.soundOn != 0 ? 1 : 0);
    bytes.insert(bytes.end(), 3, 0);
    writeAll(*path, bytes);
}

// The bytes are in memory and the file is closed again before it is deleted. A short file is
// refused, while a longer one is judged by its first SaveFileSize bytes.
bool readSavedGame(Game& game) {
    const auto path = dataFilePath(dataFolder(), SaveFileName);
    if (!path) {
        return false;
    }
    std::array<std::uint8_t, SaveFileSize> bytes{};
    std::uint32_t got = 0;
    if (!readStart(*path, bytes.data(), SaveFileSize, got)) {
        return false;
    }
    // A saved game is resumed once, so it goes whether or not it can be played.
    plat::deleteFile(*path);
    return got == SaveFileSize && takeSavedGame(bytes.data(), game);
}

void writeSavedGame(const Game& game) {
    if (const auto path = dataFilePath(dataFolder(), SaveFileName)) {
        writeAll(*path, savedGameImage(game));
    }
}

void removeSavedGame() {
    if (const auto path = dataFilePath(dataFolder(), SaveFileName)) {
        plat::deleteFile(*path);
    }
}

// Copies the file unchecked and leaves it in place, unlike readSavedGame. No value means that it
// did not open; an empty vector means that it opened but gave no bytes. At most 64 KiB are read.
std::optional<std::vector<std::uint8_t>> savedGameBytes() {
    constexpr std::uint32_t Most = 64 * 1024;
    const auto path = dataFilePath(dataFolder(), SaveFileName);
    std::vector<std::uint8_t> bytes(Most);
    std::uint32_t got = 0;
    if (!path || !readStart(*path, bytes.data(), Most, got)) {
        return std::nullopt;
    }
    bytes.resize(got);
    return bytes;
}

// Writes the bytes back as they are; whether they make a playable game is decided when
// readSavedGame next reads them.
void restoreSavedGame(const std::vector<std::uint8_t>& bytes) {
    if (const auto path = dataFilePath(dataFolder(), SaveFileName)) {
        writeAll(*path, bytes);
    }
}

// The place follows the game's image, at offset SaveFileSize.
void writePendingEntry(const Game& game, std::int32_t place) {
    if (const auto path = dataFilePath(dataFolder(), EntryFileName)) {
        std::vector<std::uint8_t> bytes = savedGameImage(game);
        putInt(bytes, place);
        writeAll(*path, bytes);
    }
}

// Changes game and place only on success, and leaves the file there either way; removePendingEntry
// deletes it.
bool readPendingEntry(Game& game, std::int32_t& place) {
    const auto path = dataFilePath(dataFolder(), EntryFileName);
    if (!path) {
        return false;
    }
    std::array<std::uint8_t, EntryFileSize + 1> bytes{};  // one more: a longer file is no entry of ours
    std::uint32_t got = 0;
    if (!readStart(*path, bytes.data(), EntryFileSize + 1, got) || got != EntryFileSize) {
        return false;
    }
    const std::int32_t kept = getInt(&bytes[SaveFileSize]);
    // Must come before kept is used as an index. A place of -1 is accepted but names no table row,
    // so the comparison with the table is skipped for it.
    if (kept < -1 || kept >= TableSize) {
        return false;
    }
    if (kept >= 0) {
        // The entry must still stand where it was filed: a score file replaced since leaves nothing to name.
        const bool extreme = getInt(&bytes[8]) != 0;
        // The points have not been range-checked yet, so they are added in 64 bits: two values of
        // 2000000000 from a damaged file would overflow 32.
        const std::int64_t score = std::int64_t{getInt(&bytes[0])} + getInt(&bytes[4]);
        const std::int32_t* scores = extreme ? game.extremeScores : game.classicScores;
        const auto& names = extreme ? game.extremeNames : game.classicNames;
        // Both must match: the score in that row, and the name "Player". A row with any other name
        // is not offered for naming again.
        if (scores[kept] != score || std::u16string_view(names[kept]) != u"Player") {
            return false;
        }
    }
    if (!takeSavedGame(bytes.data(), game)) {
        return false;
    }
    place = kept;
    return true;
}

void removePendingEntry() {
    if (const auto path = dataFilePath(dataFolder(), EntryFileName)) {
        plat::deleteFile(*path);
    }
}
