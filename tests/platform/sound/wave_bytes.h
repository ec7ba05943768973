// Builds RIFF WAVE files byte by byte, so tests can make good, odd and broken cues.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quorble_test {

// Assembles a RIFF WAVE file in memory from chunks in the order the test adds them, with no check
// of order, repeats or content. chunk, fmt and data append to one shared buffer and return the
// object for chaining; bytes puts the header in front, so it comes last.
class WaveBytes {
public:
    WaveBytes& chunk(const std::string& tag, const std::vector<std::uint8_t>& body) {
        for (char c : tag) chunks_.push_back(std::uint8_t(c));
        // The size leaves out the pad byte: a 3-byte body is stored as size 3 followed by 4 bytes.
        dword(chunks_, std::uint32_t(body.size()));
        chunks_.insert(chunks_.end(), body.begin(), body.end());
        if (body.size() % 2) chunks_.push_back(0);
        return *this;
    }
    WaveBytes& fmt(std::uint16_t channels, std::uint16_t bits, std::uint32_t rate, std::uint16_t tag = 1,
                   std::uint16_t blockAlign = 0) {
        // Zero means derive it: 2 channels of 16 bits give 4. A test wanting a false value passes
        // its own.
        if (blockAlign == 0) blockAlign = std::uint16_t(channels * bits / 8);
        std::vector<std::uint8_t> b;
        word(b, tag);
        word(b, channels);
        dword(b, rate);
        dword(b, rate * blockAlign);
        word(b, blockAlign);
        word(b, bits);
        return chunk("fmt ", b);
    }
    WaveBytes& data(const std::vector<std::uint8_t>& samples) { return chunk("data", samples); }
    std::vector<std::uint8_t> bytes() const {
        std::vector<std::uint8_t> out{'R', 'I', 'F', 'F'};
        // The 4 extra bytes are the "WAVE" tag, which the RIFF size counts.
        dword(out, std::uint32_t(chunks_.size() + 4));
        for (char c : std::string("WAVE")) out.push_back(std::uint8_t(c));
        out.insert(out.end(), chunks_.begin(), chunks_.end());
        return out;
    }

    static void word(std::vector<std::uint8_t>& b, std::uint16_t v) {
        b.push_back(std::uint8_t(v));
        b.push_back(std::uint8_t(v >> 8));
    }
    static void dword(std::vector<std::uint8_t>& b, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(std::uint8_t(v >> (8 * i)));
    }

private:
    std::vector<std::uint8_t> chunks_;
};

// An 8-bit mono cue of `ms` milliseconds at `rate`, a plain saw tooth.
inline std::vector<std::uint8_t> monoCue(std::uint32_t rate, std::uint32_t ms) {
    std::vector<std::uint8_t> samples(std::size_t(rate) * ms / 1000);
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::uint8_t(i * 7);
    return WaveBytes().fmt(1, 8, rate).data(samples).bytes();
}

}  // namespace quorble_test
