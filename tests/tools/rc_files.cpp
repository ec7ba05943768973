// Small media files for resource compiler tests.
#include "rc_files.h"

#include "platform/data/byte_io.h"
#include "sample_dib.h"

namespace rc_test {

// Builds tiny media inputs in memory: a complete BMP made from the sample DIB, and GIF, WAVE and
// icon data that hold little more than a signature or header.
std::vector<std::uint8_t> smallBmp(std::uint32_t gap) {
    const auto dib = testing_support::sampleDib();
    const auto pixels = dib.begin() + testing_support::SampleDibHeaderBytes;
    // Counted from the start of the file: 14 bytes of file header, the DIB header, then the gap,
    // so a gap of 6 moves the pixels 6 bytes on.
    const auto pixelOffset = static_cast<std::uint32_t>(14 + testing_support::SampleDibHeaderBytes + gap);
    plat::bytes::Writer w;
    w.u8('B');
    w.u8('M');
    w.u32(pixelOffset + static_cast<std::uint32_t>(dib.end() - pixels));
    w.u32(0);
    w.u32(pixelOffset);
    w.append(std::span(dib.data(), testing_support::SampleDibHeaderBytes));
    for (std::uint32_t i = 0; i < gap; ++i) w.u8(0xEE);
    w.append(std::span(&*pixels, static_cast<std::size_t>(dib.end() - pixels)));
    return std::move(w.bytes());
}

std::vector<std::uint8_t> gifBytes() { return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}; }

std::vector<std::uint8_t> waveBytes() {
    return {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
}

std::vector<std::uint8_t> iconBytes() { return {0, 0, 1, 0, 0, 0}; }

}  // namespace rc_test
