// Reading and writing "lastgame.dat" and "replays.dat": a magic, a version, then replays in their binary form.
#include "store/replay_files.h"

#include <cstring>
#include <string>

#include "platform/files.h"
#include "replay/share_code.h"
#include "store/data_files.h"
#include "store/settings.h"

namespace {

// Stores replays in two files that share one frame: a four-byte magic, a version, then
// length-prefixed blocks of encoded replay bytes. Reading loads the file into memory and walks it
// with a Cursor, which checks each field before moving on; writing builds the whole image in a
// vector and hands it over in one call. The last game is decoded as it is read, while score
// replays stay encoded. Filing a new score replay reads all the entries, shifts one table and
// writes everything back.
constexpr std::u16string_view LastGameName = u"lastgame.dat";
constexpr std::u16string_view ScoreReplaysName = u"replays.dat";
// Four chars with no closing zero, as Cursor::magic takes an array of exactly four; a string
// literal would be five.
constexpr char LastGameMagic[4] = {'Q', 'R', 'L', 'G'};
constexpr char ScoreReplaysMagic[4] = {'Q', 'R', 'P', 'L'};
constexpr std::uint32_t FileVersion = 1;
constexpr std::uint32_t MaxReplayBytes = 1 << 20;
// Leaves room for 20 score replays of the largest size, 20 MiB, plus their headers.
constexpr std::uint32_t MaxFileBytes = 24 << 20;

// Lowest byte first whatever the host's byte order, matching Cursor::u32: 298 is written as 2A 01
// 00 00.
void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The bytes of a whole data file, or nothing when it is missing or larger than any this game writes.
std::optional<std::vector<std::uint8_t>> readWhole(std::u16string_view name) {
    const auto path = dataFilePath(readInstallDir(), name);
    if (!path) return std::nullopt;
    plat::File* file = plat::openExisting(*path);
    if (file == nullptr) return std::nullopt;
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    std::uint32_t got = 0;
    bool ok = true;
    // The size is tested before each append, so memory use stops at most one chunk above the
    // limit. A read of zero bytes is the end of the file; a failed read drops what was gathered,
    // so callers never parse a truncated copy.
    while ((ok = plat::readFile(file, chunk, sizeof chunk, got)) && got > 0 && bytes.size() <= MaxFileBytes) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    plat::closeFile(file);
    if (!ok || bytes.size() > MaxFileBytes) return std::nullopt;
    return bytes;
}

// Returns silently when the path does not fit or the file cannot be created; callers get no result
// to test.
void writeWhole(std::u16string_view name, const std::vector<std::uint8_t>& bytes) {
    const auto path = dataFilePath(readInstallDir(), name);
    if (!path) return;
    plat::File* file = plat::createAlways(*path);
    if (file == nullptr) return;
    std::uint32_t written = 0;
    plat::writeFile(file, bytes.data(), static_cast<std::uint32_t>(bytes.size()), written);
    plat::closeFile(file);
}

// Holds a reference, so the vector must outlive it. pos_ never passes the end, which keeps the
// unsigned size() - pos_ from wrapping round.
class Cursor {
public:
    explicit Cursor(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    bool magic(const char (&m)[4]) {
        if (bytes_.size() - pos_ < 4 || std::memcmp(bytes_.data() + pos_, m, 4) != 0) return false;
        pos_ += 4;
        return true;
    }
    bool u32(std::uint32_t& out) {
        if (bytes_.size() - pos_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) out |= std::uint32_t(bytes_[pos_ + std::size_t(i)]) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool block(std::vector<std::uint8_t>& out) {
        std::uint32_t length = 0;
        // The length is compared with what is left rather than added to pos_, so a huge value
        // cannot overflow. Zero is accepted and gives an empty block, the form of an entry without
        // a replay. After a refusal the length is already consumed, so the caller has to stop
        // parsing.
        if (!u32(length) || length > MaxReplayBytes || bytes_.size() - pos_ < length) return false;
        out.assign(bytes_.begin() + std::ptrdiff_t(pos_), bytes_.begin() + std::ptrdiff_t(pos_ + length));
        pos_ += length;
        return true;
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t pos_ = 0;
};

}  // namespace

bool readLastReplay(replay::Replay& out) {
    const auto bytes = readWhole(LastGameName);
    if (!bytes) return false;
    Cursor in(*bytes);
    std::uint32_t version = 0;
    std::vector<std::uint8_t> block;
    std::string error;
    // The order is the file's layout: each call consumes its field, and && stops at the first that
    // fails. The decoder's error text is dropped.
    return in.magic(LastGameMagic) && in.u32(version) && version == FileVersion && in.block(block) &&
           replay::decodeBinary(block.data(), block.size(), out, error);
}

void writeLastReplay(const replay::Replay& replay) {
    std::vector<std::uint8_t> bytes(LastGameMagic, LastGameMagic + 4);
    putU32(bytes, FileVersion);
    const std::vector<std::uint8_t> block = replay::encodeBinary(replay);
    putU32(bytes, static_cast<std::uint32_t>(block.size()));
    bytes.insert(bytes.end(), block.begin(), block.end());
    writeWhole(LastGameName, bytes);
}

ScoreReplays readScoreReplays() {
    ScoreReplays result;
    const auto bytes = readWhole(ScoreReplaysName);
    if (!bytes) return result;
    Cursor in(*bytes);
    std::uint32_t version = 0;
    std::uint32_t count = 0;
    if (!in.magic(ScoreReplaysMagic) || !in.u32(version) || version != FileVersion || !in.u32(count) ||
        count != ScoreReplays::Entries) {
        return result;
    }
    // Filled apart from result, so a file that breaks off at entry 12 gives back the blank result
    // and not twelve good entries.
    ScoreReplays read;
    for (std::size_t i = 0; i < ScoreReplays::Entries; ++i) {
        std::uint32_t score = 0;
        if (!in.u32(score) || !in.block(read.replays[i])) return result;
        read.scores[i] = static_cast<std::int32_t>(score);
    }
    return read;
}

void writeScoreReplays(const ScoreReplays& replays) {
    std::vector<std::uint8_t> bytes(ScoreReplaysMagic, ScoreReplaysMagic + 4);
    putU32(bytes, FileVersion);
    // With no replays stored, the file is 12 bytes of header and 20 entries of 8 bytes, 172 in
    // all.
    putU32(bytes, ScoreReplays::Entries);
    for (std::size_t i = 0; i < ScoreReplays::Entries; ++i) {
        putU32(bytes, static_cast<std::uint32_t>(replays.scores[i]));
        putU32(bytes, static_cast<std::uint32_t>(replays.replays[i].size()));
        bytes.insert(bytes.end(), replays.replays[i].begin(), replays.replays[i].end());
    }
    writeWhole(ScoreReplaysName, bytes);
}

void fileScoreReplay(bool extreme, std::int32_t place, std::int32_t score, const replay::Replay& replay) {
    if (place < 0 || place >= 10) return;
    ScoreReplays all = readScoreReplays();
    const std::size_t first = ScoreReplays::index(extreme, 0);
    // Runs from the last place upwards so that each entry is copied before it is overwritten.
    // Classic place 7 has first = 10: 18 goes to 19, 17 to 18, and the new replay lands in 17. The
    // old tenth entry is lost, and the other table is not touched.
    for (std::size_t i = first + 9; i > first + std::size_t(place); --i) {
        all.scores[i] = all.scores[i - 1];
        all.replays[i] = std::move(all.replays[i - 1]);
    }
    const std::size_t at = ScoreReplays::index(extreme, place);
    all.scores[at] = score;
    all.replays[at] = replay::encodeBinary(replay);
    writeScoreReplays(all);
}
