// Small media files for resource compiler tests: a BMP, a GIF signature, a WAVE and an icon.
#pragma once

#include <cstdint>
#include <vector>

namespace rc_test {

// The sample DIB as a BMP file, with `gap` extra bytes before the pixels.
std::vector<std::uint8_t> smallBmp(std::uint32_t gap = 0);
std::vector<std::uint8_t> gifBytes();
std::vector<std::uint8_t> waveBytes();
std::vector<std::uint8_t> iconBytes();

}  // namespace rc_test
