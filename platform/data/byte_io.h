// Little-endian reading with bounds checks (a failed read poisons the reader) and little-endian writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace plat::bytes {

// Every read goes through take, so after one failure all later reads give 0 and a caller can read
// a whole record and test ok() once at the end. The reader only views the bytes; their buffer must
// outlive it.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    bool ok() const { return ok_; }
    // A failed read does not move the position, so this must be judged together with ok().
    bool atEnd() const { return pos_ == data_.size(); }
    std::size_t remaining() const { return data_.size() - pos_; }

    std::uint8_t u8() { return static_cast<std::uint8_t>(take(1)); }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

    // A text as a 16-bit unit count followed by the units.
    std::u16string text() {
        const std::uint16_t length = u16();
        std::u16string out;
        // Checked before the resize, so a false count cannot cause a needless allocation: a count
        // of 3 needs 6 more bytes.
        if (!ok_ || std::size_t(length) * 2 > remaining()) {
            ok_ = false;
            return out;
        }
        out.resize(length);
        for (auto& c : out) c = static_cast<char16_t>(u16());
        return out;
    }

private:
    std::uint64_t take(std::size_t n) {
        // Compared with what is left, not as pos_ + n, which could wrap around for a huge n.
        if (!ok_ || n > remaining()) {
            ok_ = false;
            return 0;
        }
        std::uint64_t v = 0;
        // The first byte is the lowest: 0x34 then 0x12 gives 0x1234, whatever the host's byte
        // order.
        for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t(data_[pos_ + i]) << (8 * i);
        pos_ += n;
        return v;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// The counterpart of Reader: wider values are built from u8 calls, low byte first, so the output
// does not depend on the host.
class Writer {
public:
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) {
        u8(static_cast<std::uint8_t>(v & 0xFF));
        u8(static_cast<std::uint8_t>(v >> 8));
    }
    void u32(std::uint32_t v) {
        u16(static_cast<std::uint16_t>(v & 0xFFFF));
        u16(static_cast<std::uint16_t>(v >> 16));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    // Texts longer than a 16-bit count can say are cut; the compiler refuses them before they get here.
    void text(std::u16string_view s) {
        const std::size_t length = s.size() > 0xFFFF ? 0xFFFF : s.size();
        u16(static_cast<std::uint16_t>(length));
        for (std::size_t i = 0; i < length; ++i) u16(s[i]);
    }
    void append(std::span<const std::uint8_t> data) { out_.insert(out_.end(), data.begin(), data.end()); }
    // Adds zeros up to the next multiple: 5 bytes padded to 4 become 8, and 8 stay 8. The
    // alignment must not be 0, as it is a divisor.
    void padTo(std::size_t alignment) {
        while (out_.size() % alignment != 0) out_.push_back(0);
    }
    std::size_t size() const { return out_.size(); }
    // Gives the buffer itself, not a copy, so changes made through it alter what has been written.
    std::vector<std::uint8_t>& bytes() { return out_; }

private:
    std::vector<std::uint8_t> out_;
};

}  // namespace plat::bytes
