// Reading device-independent bitmaps into 32-bit pixels, shared by bitmap resources and icons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace plat::gfx {

struct DibPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> rgba;  // top row first; 0xAABBGGRR, so memory order R, G, B, A
    bool hasAlpha = false;            // a 32-bit image with any non-zero alpha byte
    std::vector<bool> masked;         // icons: pixels the AND mask makes transparent
};

constexpr std::uint32_t packRgba(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16) | (std::uint32_t(a) << 24);
}

// Reads a DIB (header, optional colour masks, palette, pixels). An icon image's header counts its rows twice,
// once for the colours and once for the 1-bit AND mask that follows them; `icon` reads both. False for anything
// malformed, truncated, compressed, larger than 16384 pixels a side or than MaxImagePixels in all.
bool readDib(std::span<const std::uint8_t> data, bool icon, DibPixels& out);

// A PNG in memory as 8-bit RGBA, top row first; false when libpng cannot read it or it is too large.
bool readPngRgba(std::span<const std::uint8_t> data, std::int32_t& width, std::int32_t& height,
                 std::vector<std::uint32_t>& rgba);

}  // namespace plat::gfx
