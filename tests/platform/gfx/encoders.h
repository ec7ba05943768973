// Picture encoders for the tests: small GIF and JPEG files made on the spot with giflib and libjpeg.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "platform/geometry.h"

namespace gfxtest {

struct GifSpec {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<plat::Colour> palette;  // the global map (a power of two entries)
    std::vector<std::uint8_t> indices;  // width x height, top row first
    bool interlaced = false;
    std::vector<plat::Colour> localPalette;  // when set, the image carries its own map
    std::int32_t left = 0, top = 0;          // image position on the screen
    std::int32_t screenWidth = 0, screenHeight = 0;  // 0: the image's size
    std::int32_t backgroundIndex = 0;
    std::optional<std::uint8_t> transparentIndex;  // written as a graphics control extension
};
std::vector<std::uint8_t> encodeGif(const GifSpec& spec);

struct JpegSpec {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::function<plat::Colour(std::int32_t x, std::int32_t y)> pixel;
    bool greyscale = false;
    bool progressive = false;
    int quality = 95;
};
std::vector<std::uint8_t> encodeJpeg(const JpegSpec& spec);

}  // namespace gfxtest
