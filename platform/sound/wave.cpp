// RIFF WAVE parsing: PCM of 8 or 16 bits, mono or stereo, reduced to the game's 8-bit unsigned mono.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "platform/data/byte_io.h"
#include "platform/sound.h"

namespace plat {
namespace {

constexpr std::uint16_t FormatPcm = 1;
// Far outside any real cue, but keeps the length arithmetic and the audio converter within sane bounds.
constexpr std::uint32_t MinRate = 1000;
constexpr std::uint32_t MaxRate = 192000;

constexpr std::uint32_t fourCc(const char (&tag)[5]) {
    return std::uint32_t(std::uint8_t(tag[0])) | (std::uint32_t(std::uint8_t(tag[1])) << 8) |
           (std::uint32_t(std::uint8_t(tag[2])) << 16) | (std::uint32_t(std::uint8_t(tag[3])) << 24);
}

struct Format {
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint16_t blockAlign = 0;
};

std::optional<Format> readFormat(std::span<const std::uint8_t> chunk) {
    bytes::Reader r(chunk);
    const std::uint16_t tag = r.u16();
    Format f;
    f.channels = r.u16();
    f.rate = r.u32();
    r.u32();  // bytes per second: follows from the rest
    f.blockAlign = r.u16();
    f.bits = r.u16();
    if (!r.ok() || tag != FormatPcm) return std::nullopt;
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

bool parseWave(std::span<const std::uint8_t> data, WaveCue& out) {
    bytes::Reader header(data);
    const std::uint32_t riff = header.u32();
    const std::uint32_t riffSize = header.u32();
    if (header.u32() != fourCc("WAVE") || riff != fourCc("RIFF") || !header.ok() || riffSize < 4) return false;
    // Some writers get the RIFF size wrong; the chunks themselves are checked against the real end.
    const std::size_t riffEnd = std::min<std::size_t>(data.size(), std::size_t(riffSize) + 8);

    std::optional<Format> format;
    std::optional<std::span<const std::uint8_t>> samples;
    std::size_t at = 12;
    while (riffEnd - at >= 8) {
        bytes::Reader chunkHeader(data.subspan(at, 8));
        const std::uint32_t id = chunkHeader.u32();
        const std::size_t size = chunkHeader.u32();
        const std::size_t body = at + 8;
        if (size > riffEnd - body) return false;
        const auto chunk = data.subspan(body, size);
        if (id == fourCc("fmt ")) {
            if (format) return false;
            format = readFormat(chunk);
            if (!format) return false;
        } else if (id == fourCc("data")) {
            if (samples) return false;
            samples = chunk;
        }
        // Chunks start on even offsets; an odd-sized chunk is followed by one pad byte (possibly cut off at the end).
        at = body + size + (size & 1);
        if (at > riffEnd) break;
    }
    if (!format || !samples) return false;

    const std::size_t frames = samples->size() / format->blockAlign;
    WaveCue cue;
    cue.samplesPerSecond = format->rate;
    cue.samples.resize(frames);
    for (std::size_t i = 0; i < frames; ++i) cue.samples[i] = monoSample(samples->data() + i * format->blockAlign, *format);
    out = std::move(cue);
    return true;
}

}  // namespace plat
