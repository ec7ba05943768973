// RIFF WAVE parsing: PCM of 8 or 16 bits, mono or stereo, reduced to the game's 8-bit unsigned mono.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "platform/sound.h"

namespace plat {
namespace {

constexpr std::uint16_t FormatPcm = 1;
// Far outside any real cue, but keeps the length arithmetic and the audio converter within sane bounds.
constexpr std::uint32_t MinRate = 1000;
constexpr std::uint32_t MaxRate = 192000;

std::uint16_t word(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}
std::uint32_t dword(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}
bool tagIs(std::span<const std::uint8_t> b, std::size_t at, const char (&tag)[5]) {
    return b[at] == std::uint8_t(tag[0]) && b[at + 1] == std::uint8_t(tag[1]) && b[at + 2] == std::uint8_t(tag[2]) &&
           b[at + 3] == std::uint8_t(tag[3]);
}

struct Format {
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint16_t blockAlign = 0;
};

std::optional<Format> readFormat(std::span<const std::uint8_t> chunk) {
    if (chunk.size() < 16 || word(chunk, 0) != FormatPcm) return std::nullopt;
    Format f{word(chunk, 2), dword(chunk, 4), word(chunk, 14), word(chunk, 12)};
    if (f.channels != 1 && f.channels != 2) return std::nullopt;
    if (f.bits != 8 && f.bits != 16) return std::nullopt;
    if (f.rate < MinRate || f.rate > MaxRate) return std::nullopt;
    if (f.blockAlign != f.channels * f.bits / 8) return std::nullopt;
    return f;
}

// One frame as an unsigned 8-bit sample: channels averaged, 16-bit samples reduced to their high byte.
std::uint8_t monoSample(const std::uint8_t* frame, const Format& f) {
    std::int32_t sum = 0;
    for (std::uint16_t c = 0; c < f.channels; ++c) {
        if (f.bits == 8) {
            sum += std::int32_t(frame[c]) - 128;
        } else {
            const auto raw = std::uint16_t(frame[2 * c] | (frame[2 * c + 1] << 8));
            sum += std::int32_t(std::int16_t(raw)) / 256;
        }
    }
    return std::uint8_t(sum / f.channels + 128);
}

}  // namespace

bool parseWave(std::span<const std::uint8_t> bytes, WaveCue& out) {
    if (bytes.size() < 12 || !tagIs(bytes, 0, "RIFF") || !tagIs(bytes, 8, "WAVE")) return false;
    // Some writers get the RIFF size wrong; the chunks themselves are checked against the real end.
    const std::size_t riffEnd = std::min<std::size_t>(bytes.size(), std::size_t(dword(bytes, 4)) + 8);

    std::optional<Format> format;
    std::optional<std::span<const std::uint8_t>> data;
    std::size_t at = 12;
    while (riffEnd - at >= 8) {
        const std::size_t size = dword(bytes, at + 4);
        const std::size_t body = at + 8;
        if (size > riffEnd - body) return false;
        const auto chunk = bytes.subspan(body, size);
        if (tagIs(bytes, at, "fmt ")) {
            if (format) return false;
            format = readFormat(chunk);
            if (!format) return false;
        } else if (tagIs(bytes, at, "data")) {
            if (data) return false;
            data = chunk;
        }
        // Chunks start on even offsets; an odd-sized chunk is followed by one pad byte (possibly cut off at the end).
        at = body + size + (size & 1);
        if (at > riffEnd) break;
    }
    if (!format || !data) return false;

    const std::size_t frames = data->size() / format->blockAlign;
    WaveCue cue;
    cue.samplesPerSecond = format->rate;
    cue.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) cue.samples[i] = monoSample(data->data() + i * format->blockAlign, *format);
    out = std::move(cue);
    return true;
}

}  // namespace plat
