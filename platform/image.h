// Picture codecs: GIF and JPEG decoding fed by a byte supplier, DIB (bitmap resource) decoding, PNG writing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"

namespace plat {

// No picture the game shows comes near this many pixels (4 Mpx, 8 MB decoded); every decoder refuses a bigger
// one from its header, before it allocates anything for the pixels.
inline constexpr std::int64_t MaxImagePixels = 4 * 1024 * 1024;

// Whether a picture of that size may be decoded: both sides positive and the area within MaxImagePixels.
constexpr bool imageSizeAllowed(std::int64_t width, std::int64_t height) {
    return width > 0 && height > 0 && width <= MaxImagePixels && height <= MaxImagePixels / width;
}

// Hands the decoder up to `maximum` compressed bytes; returns how many it copied, 0 at the end.
using ByteSupplier = std::uint32_t (*)(std::uint8_t* buffer, std::uint32_t maximum, void* user);

struct DecodeRequest {
    std::uint8_t* workBuffer = nullptr;  // the caller's buffer the supplier fills
    std::uint32_t workBufferSize = 0;
    std::int32_t bitsPerPixel = 16;      // output depth; only 16 is produced
    ByteSupplier supply = nullptr;
    void* user = nullptr;
    std::int32_t maxWidth = 10000;
    std::int32_t maxHeight = 10000;
};

// Decodes a GIF or a JPEG (told apart by their signatures) into a new RGB565 bitmap.
// Null for anything it cannot decode completely: bad, truncated or oversized data never crashes or exits.
Bitmap* decodeImage(const DecodeRequest& request);

// Decodes a device-independent bitmap (a BMP file without its 14-byte file header): 1, 4, 8, 24 or 32 bits.
Bitmap* decodeDib(const std::uint8_t* data, std::size_t size);

// An icon image as 32-bit RGBA (for the desktop window's icon); picks the image nearest to `size`.
struct RgbaImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // 0xAABBGGRR in memory order R, G, B, A
};
bool decodeIcon(const std::uint8_t* data, std::size_t size, std::int32_t wantedSize, RgbaImage& out);

// Writes the bitmap as an 8-bit RGB PNG file.
bool writePng(const Bitmap& bitmap, const std::string& path);

}  // namespace plat
