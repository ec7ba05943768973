// Writing and reading the share code; the reader checks every length and value before it trusts it.
#include "replay/share_code.h"

#include <algorithm>
#include <array>

namespace replay {
namespace {

// Turns a Replay into bytes and then into text, and back again. Writing goes from encodeCode
// through encodeBinary, which lays out version, flags, results, boards and moves and ends with a
// CRC-32, to codeText, which spells the bytes six bits a character. Reading runs the other way:
// decodeCode strips an address and white space, rebuilds the bytes and hands them to decodeBinary,
// which checks version and checksum before a Reader walks the fields. The two directions must
// agree on the order and width of the fields, so a change to one needs the same change in the
// other.
constexpr std::uint8_t FlagExtreme = 1;
constexpr std::uint8_t FlagEnded = 2;
constexpr std::uint8_t FlagDaily = 4;
constexpr std::uint8_t KnownFlags = FlagExtreme | FlagEnded | FlagDaily;
// A cell number is at most 109 (column 10, row 9), so the top bit of its byte is free to mark a
// drag.
constexpr std::uint8_t MoveDragBit = 0x80;
// The pause is written shifted left by one to make room for the hint bit; a larger value would
// lose its top bit.
constexpr std::uint32_t MaxWaitTenths = UINT32_MAX >> 1;
constexpr std::int32_t TapCols = 11;  // a tap may land in column 10, right of the board
constexpr std::int32_t MaxLevel = 1000000;
constexpr std::int32_t MaxPoints = 1000000000;
constexpr std::int32_t MaxDropCounter = 29;  // it wraps at 30, when the bomb drops in
constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Writes seven bits a byte, lowest group first, with the top bit set on a byte that has another
// after it. 300 becomes 0xAC 0x02: its low seven bits are 0x2C, marked with 0x80, and 300 >> 7 is
// 2. Zero still writes one byte.
void putVarint(std::vector<std::uint8_t>& out, std::uint32_t v) {
    while (v >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(v));
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// A negative number cast to unsigned would become a huge varint that the reader's bounds refuse,
// so it is written as 0.
std::uint32_t asCount(std::int32_t v) { return v < 0 ? 0 : static_cast<std::uint32_t>(v); }

// Reads the binary form front to back; every read fails cleanly at the end of the bytes.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool byte(std::uint8_t& out) {
        if (pos_ >= size_) return false;
        out = data_[pos_++];
        return true;
    }
    bool u32(std::uint32_t& out) {
        // pos_ does not pass size_, so the subtraction cannot wrap; a failure here leaves the
        // position where it was.
        if (size_ - pos_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) out |= std::uint32_t(data_[pos_ + std::size_t(i)]) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool varint(std::uint32_t& out) {
        out = 0;
        // Five groups of seven bits reach shift 28, where just four bits of a 32-bit value remain.
        // A fifth byte that announces a sixth falls out of the loop and fails.
        for (int shift = 0; shift < 35; shift += 7) {
            std::uint8_t b = 0;
            if (!byte(b)) return false;
            if (shift == 28 && (b & 0x70) != 0) return false;  // beyond 32 bits
            out |= std::uint32_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0) return true;
        }
        return false;
    }
    // Both ends are inclusive. `high` must not be negative, since it is compared as unsigned;
    // passing that comparison also keeps the cast to a signed value in range. `out` is untouched
    // on failure.
    bool bounded(std::int32_t low, std::int32_t high, std::int32_t& out) {
        std::uint32_t v = 0;
        if (!varint(v) || v > std::uint32_t(high) || std::int64_t(v) < low) return false;
        out = static_cast<std::int32_t>(v);
        return true;
    }
    std::size_t left() const { return size_ - pos_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

bool refuse(std::string& error, const std::string& message) {
    error = message;
    return false;
}

int alphabetIndex(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

}  // namespace

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    // Built on the first call and shared afterwards; C++ runs the initialisation of a function's
    // static once even when threads arrive together.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> encodeBinary(const Replay& replay) {
    std::vector<std::uint8_t> out;
    out.push_back(replay.version);
    std::uint8_t flags = 0;
    if (replay.extreme) flags |= FlagExtreme;
    if (replay.ended) flags |= FlagEnded;
    if (replay.dailyDate != 0) flags |= FlagDaily;
    out.push_back(flags);
    if (replay.dailyDate != 0) putVarint(out, replay.dailyDate);
    putVarint(out, asCount(replay.finalScore));
    putVarint(out, asCount(replay.finalLevel));
    putVarint(out, static_cast<std::uint32_t>(replay.segments.size()));
    for (const Segment& segment : replay.segments) {
        out.push_back(segment.resumed ? 1 : 0);
        putU32(out, segment.seed);
        if (segment.resumed) {
            const Snapshot& s = segment.snapshot;
            // Version 1 has no place for the counter, and decodeBinary skips it by the same test;
            // writing it there would shift the fields after it.
            if (replay.version >= 2) putVarint(out, asCount(segment.dropCounter));
            putVarint(out, asCount(s.level));
            putVarint(out, asCount(s.totalPoints));
            putVarint(out, asCount(s.levelPoints));
            // Two cells a byte: the value + 1 (0..7) in each half, the lower-numbered cell in the low half.
            for (std::size_t i = 0; i < s.cells.size(); i += 2) {
                // An empty cell 0 beside a bomb in cell 1 gives low 0 and high 7, so the byte
                // 0x70.
                const auto low = static_cast<std::uint8_t>((s.cells[i] + 1) & 0x0F);
                const auto high = static_cast<std::uint8_t>((s.cells[i + 1] + 1) & 0x0F);
                out.push_back(static_cast<std::uint8_t>(low | (high << 4)));
            }
        }
        putVarint(out, static_cast<std::uint32_t>(segment.moves.size()));
        for (const Move& move : segment.moves) {
            const auto cell = static_cast<std::uint8_t>(move.col * 10 + move.row);
            out.push_back(static_cast<std::uint8_t>(cell | (move.kind == MoveKind::Drag ? MoveDragBit : 0)));
            // The pause and whether the hint search drew before the move share one number: mostly one byte.
            const std::uint32_t wait = std::min(move.waitTenths, MaxWaitTenths);
            // A pause of 12 tenths after hint draws is 12 * 2 + 1 = 25; up to 63 tenths fit in one
            // byte. The low bit tells the reader whether a count of draws follows.
            putVarint(out, (wait << 1) | (move.idleDraws != 0 ? 1u : 0u));
            if (move.idleDraws != 0) putVarint(out, move.idleDraws);
        }
    }
    // The checksum is computed as an argument, before putU32 appends to `out`, so it covers the
    // bytes written so far, the version included.
    putU32(out, crc32(out.data(), out.size()));
    return out;
}

// Fills `out` as it goes, so after a failure it may hold part of a replay and is not to be used.
// Fields are read in the order encodeBinary writes them.
bool decodeBinary(const std::uint8_t* data, std::size_t size, Replay& out, std::string& error) {
    out = Replay{};
    // One version byte, one flags byte and four of checksum; the subtractions from `size` below
    // rely on this minimum.
    if (size < 1 + 1 + 4) return refuse(error, "the code is too short to be a replay");
    // Comes before the checksum, so a code of another format is named as such instead of being
    // called damaged.
    if (data[0] < FirstFormatVersion || data[0] > FormatVersion) {
        return refuse(error, "the code is in replay format " + std::to_string(data[0]) +
                               ", which this version of Quorble does not read (it reads formats " +
                               std::to_string(FirstFormatVersion) + " to " + std::to_string(FormatVersion) + ")");
    }
    out.version = data[0];
    Reader tail(data + size - 4, 4);
    std::uint32_t stored = 0;
    tail.u32(stored);
    if (crc32(data, size - 4) != stored) {
        return refuse(error, "the code is damaged: its checksum does not match (a character changed, added or lost)");
    }

    Reader in(data + 1, size - 5);
    const std::string malformed = "the code is damaged: ";
    std::uint8_t flags = 0;
    in.byte(flags);
    if ((flags & ~KnownFlags) != 0) return refuse(error, malformed + "unknown flags");
    out.extreme = (flags & FlagExtreme) != 0;
    out.ended = (flags & FlagEnded) != 0;
    if ((flags & FlagDaily) != 0) {
        std::int32_t date = 0;
        if (!in.bounded(19700101, 99991231, date)) return refuse(error, malformed + "a bad date");
        out.dailyDate = static_cast<std::uint32_t>(date);
    }
    std::int32_t segments = 0;
    if (!in.bounded(0, INT32_MAX, out.finalScore) || !in.bounded(0, MaxLevel, out.finalLevel) ||
        !in.bounded(0, INT32_MAX, segments)) {
        return refuse(error, malformed + "it ends too early");
    }
    // Every segment takes at least 6 bytes, so a count beyond what is left cannot be true.
    if (std::size_t(segments) > in.left() / 6) return refuse(error, malformed + "too many boards for its length");
    // The count has been held against the bytes left, so a short code cannot make this allocate
    // billions of boards.
    out.segments.resize(std::size_t(segments));
    for (Segment& segment : out.segments) {
        std::uint8_t kind = 0;
        if (!in.byte(kind) || kind > 1 || !in.u32(segment.seed)) return refuse(error, malformed + "a bad board");
        segment.resumed = kind == 1;
        if (segment.resumed) {
            Snapshot& s = segment.snapshot;
            if (out.version >= 2 && !in.bounded(0, MaxDropCounter, segment.dropCounter)) {
                return refuse(error, malformed + "a bad saved game");
            }
            if (!in.bounded(1, MaxLevel, s.level) || !in.bounded(0, MaxPoints, s.totalPoints) ||
                !in.bounded(0, MaxPoints, s.levelPoints)) {
                return refuse(error, malformed + "a bad saved game");
            }
            for (std::size_t i = 0; i < s.cells.size(); i += 2) {
                std::uint8_t pair = 0;
                if (!in.byte(pair)) return refuse(error, malformed + "it ends too early");
                const int low = pair & 0x0F;
                const int high = pair >> 4;
                if (low > 7 || high > 7) return refuse(error, malformed + "a bad cell in a saved game");
                s.cells[i] = static_cast<std::int8_t>(low - 1);
                s.cells[i + 1] = static_cast<std::int8_t>(high - 1);
            }
        }
        std::int32_t moves = 0;
        if (!in.bounded(0, INT32_MAX, moves)) return refuse(error, malformed + "it ends too early");
        // A move takes at least two bytes, its cell and its pause, which bounds the count before
        // the resize.
        if (std::size_t(moves) > in.left() / 2) return refuse(error, malformed + "too many moves for its length");
        segment.moves.resize(std::size_t(moves));
        for (Move& move : segment.moves) {
            std::uint8_t cell = 0;
            std::uint32_t pause = 0;
            if (!in.byte(cell) || !in.varint(pause) || ((pause & 1) != 0 && !in.varint(move.idleDraws))) {
                return refuse(error, malformed + "it ends too early");
            }
            // encodeBinary sets the bit only when there are draws, so a set bit with a count of 0
            // is not of its making.
            if ((pause & 1) != 0 && move.idleDraws == 0) return refuse(error, malformed + "a bad move");
            move.waitTenths = pause >> 1;
            move.kind = (cell & MoveDragBit) != 0 ? MoveKind::Drag : MoveKind::Tap;
            cell &= static_cast<std::uint8_t>(~MoveDragBit);
            if (cell >= TapCols * 10 || (move.kind == MoveKind::Drag && cell >= 100)) {
                return refuse(error, malformed + "a move off the board");
            }
            move.col = cell / 10;
            move.row = cell % 10;
        }
    }
    if (in.left() != 0) return refuse(error, malformed + "bytes after its end");
    return true;
}

std::string encodeCode(const Replay& replay) { return codeText(encodeBinary(replay)); }

std::string codeText(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve((bytes.size() * 4 + 2) / 3);
    std::uint32_t bits = 0;
    int count = 0;
    for (std::uint8_t b : bytes) {
        bits = (bits << 8) | b;
        count += 8;
        while (count >= 6) {
            count -= 6;
            text.push_back(Alphabet[(bits >> count) & 0x3F]);
        }
    }
    // The last 2 or 4 bits move to the top of one more character and are filled up with zeros,
    // which decodeCode checks. The single byte 0xFF becomes "_w": 63, then 3 << 4 = 48.
    if (count > 0) text.push_back(Alphabet[(bits << (6 - count)) & 0x3F]);
    return text;
}

bool decodeCode(std::string_view text, Replay& out, std::string& error) {
    out = Replay{};
    // '=' is not in the alphabet, so a bare code cannot contain this marker. The last marker wins,
    // and 7 is its length.
    if (const auto at = text.rfind("replay="); at != std::string_view::npos) text.remove_prefix(at + 7);
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    if (text.empty()) return refuse(error, "the code is empty");
    if (text.size() > MaxCodeLength) return refuse(error, "the code is far too long to be a replay");
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const int v = alphabetIndex(c);
        if (v < 0) return refuse(error, "the code holds a character that is not part of a replay code");
        bits = (bits << 6) | std::uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes.push_back(static_cast<std::uint8_t>(bits >> count));
        }
    }
    // Left-over bits of an unpadded code are zero; anything else was never written by encodeCode.
    if (count >= 6 || (bits & ((1u << count) - 1)) != 0) {
        // Six bits left over mean a lone character at the end, as in a text of 5, which cannot
        // carry a byte.
        return refuse(error, "the code is cut off or has extra characters");
    }
    return decodeBinary(bytes.data(), bytes.size(), out, error);
}

}  // namespace replay
