// Device-independent bitmaps: 1, 4, 8, 16, 24 and 32 bits per pixel, bottom-up or top-down, every read bounds-checked.
#include <bit>
#include <cstdlib>
#include <memory>

#include "platform/gfx/dib_internal.h"
#include "platform/image.h"

namespace plat {

namespace gfx {

namespace {

// Decodes an in-memory bitmap to 32-bit pixels, and for decodeDib on to RGB565. The header is
// checked first, so that sizes are limited before any pixel store is allocated. One offset then
// moves past header, colour masks and palette to the rows, and the bytes left are compared with
// the need before each part is read. For icons, the 1-bit mask behind the colour rows is read too
// when it is there.
constexpr std::int64_t MaxSide = 16384;
constexpr std::uint32_t CompressionNone = 0;
constexpr std::uint32_t CompressionBitFields = 3;

// Little-endian, built byte by byte, so neither alignment nor the host's byte order matters. The
// caller must have checked that four bytes exist at `at`.
std::uint32_t u32(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint32_t(d[at]) | (std::uint32_t(d[at + 1]) << 8) | (std::uint32_t(d[at + 2]) << 16) |
           (std::uint32_t(d[at + 3]) << 24);
}
std::uint16_t u16(std::span<const std::uint8_t> d, std::size_t at) {
    return std::uint16_t(d[at] | (d[at + 1] << 8));
}

// A colour channel given by a bit mask, scaled to 8 bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // An empty mask needs its own case: countr_zero(0) is 32, and shifting a 32-bit value by that
    // is undefined.
    explicit Channel(std::uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
    std::uint8_t of(std::uint32_t value) const {
        if (bits == 0) return 0;
        const std::uint32_t v = (value & mask) >> shift;
        if (bits >= 8) return std::uint8_t(v >> (bits - 8));
        // Repeat the top bits so that a full channel stays 255.
        std::uint32_t wide = 0;
        // A 5-bit value 22 is repeated once to 22 * 32 + 22 = 726, which is 10 bits; dropping the
        // lowest 2 leaves 181, close to 22 / 31 of 255.
        for (int filled = 0; filled < 8; filled += bits) wide = (wide << bits) | v;
        const int total = ((8 + bits - 1) / bits) * bits;
        return std::uint8_t(wide >> (total - 8));
    }
};

struct Header {
    std::uint32_t size = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows of colour data, without an icon's mask
    bool topDown = false;
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
};

// On false, `h` may be partly filled and must not be used.
bool readHeader(std::span<const std::uint8_t> data, bool icon, Header& h) {
    if (data.size() < 40) return false;
    h.size = u32(data, 0);
    if (h.size != 40 && h.size != 52 && h.size != 56 && h.size != 108 && h.size != 124) return false;
    if (h.size > data.size()) return false;
    h.width = std::int32_t(u32(data, 4));
    // Held in 64 bits so that negating the lowest 32-bit value cannot overflow; the side limit
    // below then refuses it. The sign only tells the row order.
    std::int64_t height = std::int32_t(u32(data, 8));
    h.topDown = height < 0;
    height = std::llabs(height);
    // An icon's height counts the colour rows and the mask rows together: 64 stands for a picture
    // of 32.
    if (icon) height /= 2;
    h.height = height;
    h.bits = u16(data, 14);
    h.compression = u32(data, 16);
    h.coloursUsed = u32(data, 32);
    if (h.width <= 0 || h.width > MaxSide || h.height <= 0 || h.height > MaxSide) return false;
    if (!imageSizeAllowed(h.width, h.height)) return false;
    switch (h.bits) {
        case 1: case 4: case 8: case 24:
            return h.compression == CompressionNone;
        case 16: case 32:
            return h.compression == CompressionNone || h.compression == CompressionBitFields;
        default:
            return false;
    }
}

// Rows are padded to whole 4-byte words: 10 pixels of 24 bits need 30 bytes and take (240 + 31) /
// 32 * 4 = 32.
std::size_t strideOf(std::int64_t width, std::uint32_t bits) { return std::size_t((width * bits + 31) / 32 * 4); }

}  // namespace

bool readDib(std::span<const std::uint8_t> data, bool icon, DibPixels& out) {
    Header h;
    if (!readHeader(data, icon, h)) return false;
    std::size_t at = h.size;

    // Colour masks: inside the larger headers, or in three words after the basic one.
    std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    // The masks set so far give 5 bits per channel for 16-bit pixels; 32-bit ones use 8 per
    // channel. Both hold only until the data brings its own masks.
    if (h.bits == 32) {
        masks[0] = 0xFF0000;
        masks[1] = 0xFF00;
        masks[2] = 0xFF;
    }
    if (h.compression == CompressionBitFields) {
        constexpr std::size_t maskAt = 40;  // right after the basic header, inside or outside the larger ones
        if (data.size() < maskAt + 12) return false;
        for (std::size_t i = 0; i < 3; ++i) masks[i] = u32(data, maskAt + 4 * i);
        // With a larger header the masks lie inside h.size and are already passed. The size check
        // above keeps `at` within the data, so the later `data.size() - at` cannot wrap.
        if (h.size == 40) at += 12;
    }

    std::vector<std::uint32_t> palette;
    if (h.bits <= 8) {
        const std::uint32_t entries = h.coloursUsed ? h.coloursUsed : (1u << h.bits);
        if (entries > 256) return false;
        if (data.size() - at < std::size_t(entries) * 4) return false;
        // Sized for every index the bit depth can express, so the pixel loop needs no range check:
        // a 4-bit picture with 3 entries still gets 16 slots.
        palette.resize(1u << h.bits, packRgba(0, 0, 0, 255));  // indices past the palette are black
        for (std::uint32_t i = 0; i < entries && i < palette.size(); ++i) {
            const std::size_t p = at + 4 * i;
            // Entries are stored blue, green, red; the fourth byte is ignored.
            palette[i] = packRgba(data[p + 2], data[p + 1], data[p], 255);
        }
        // Skips all the entries, including those beyond the bit depth: 20 entries in a 4-bit
        // picture fill 16 slots but take 80 bytes.
        at += std::size_t(entries) * 4;
    } else if (h.coloursUsed) {
        // A palette beside true colour is only a hint for displays with few colours; it is skipped.
        if (h.coloursUsed > 256 || data.size() - at < std::size_t(h.coloursUsed) * 4) return false;
        at += std::size_t(h.coloursUsed) * 4;
    }

    const std::size_t stride = strideOf(h.width, h.bits);
    const std::size_t rows = std::size_t(h.height);
    if (data.size() - at < stride * rows) return false;
    const std::size_t maskStride = strideOf(h.width, 1);
    const std::size_t maskAt = at + stride * rows;
    // An icon without a complete mask is still accepted; `masked` then stays empty.
    const bool hasMask = icon && data.size() - maskAt >= maskStride * rows;

    const auto width = std::size_t(h.width);
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    out.width = std::int32_t(h.width);
    out.height = std::int32_t(h.height);
    out.rgba.assign(width * rows, 0);
    out.masked.assign(hasMask ? width * rows : 0, false);
    out.hasAlpha = false;
    for (std::size_t r = 0; r < rows; ++r) {
        // Output rows run from the top, while a bottom-up file stores the last one first: with 3
        // rows, r = 0 reads stored row 2.
        const std::size_t stored = h.topDown ? r : rows - 1 - r;
        const std::uint8_t* line = data.data() + at + stored * stride;
        std::uint32_t* dest = out.rgba.data() + r * width;
        for (std::size_t x = 0; x < width; ++x) {
            switch (h.bits) {
                case 1: case 4: case 8: {
                    const std::size_t bit = x * h.bits;
                    // The leftmost pixel is in the highest bits. At 4 bits, x = 3 starts at bit
                    // 12, so it is byte 1 with shift 8 - 4 - 4 = 0, the low half.
                    const unsigned shift = unsigned(8 - h.bits - bit % 8);
                    dest[x] = palette[(line[bit / 8] >> shift) & ((1u << h.bits) - 1)];
                    break;
                }
                case 16: {
                    const std::uint32_t v = std::uint32_t(line[2 * x] | (line[2 * x + 1] << 8));
                    dest[x] = packRgba(red.of(v), green.of(v), blue.of(v), 255);
                    break;
                }
                case 24:
                    dest[x] = packRgba(line[3 * x + 2], line[3 * x + 1], line[3 * x], 255);
                    break;
                default: {  // 32
                    const std::uint32_t v = u32({line, 4 * width}, 4 * x);
                    const std::uint8_t alpha = std::uint8_t(v >> 24);
                    // Stays false when every alpha byte is 0, which lets a caller tell unused
                    // alpha from a transparent picture.
                    if (alpha) out.hasAlpha = true;
                    dest[x] = packRgba(red.of(v), green.of(v), blue.of(v), alpha);
                    break;
                }
            }
        }
        if (hasMask) {
            const std::uint8_t* mask = data.data() + maskAt + stored * maskStride;
            for (std::size_t x = 0; x < width; ++x) out.masked[r * width + x] = (mask[x / 8] >> (7 - x % 8)) & 1;
        }
    }
    return true;
}

}  // namespace gfx

// Returns a new bitmap that the caller owns, or null for refused data. Alpha is dropped, so a
// pixel with alpha 0 still shows its colour.
Bitmap* decodeDib(const std::uint8_t* data, std::size_t size) {
    if (!data) return nullptr;
    gfx::DibPixels pixels;
    if (!gfx::readDib({data, size}, false, pixels)) return nullptr;
    auto bitmap = std::make_unique<Bitmap>(pixels.width, pixels.height);
    for (std::size_t i = 0; i < pixels.rgba.size(); ++i) {
        const std::uint32_t p = pixels.rgba[i];
        bitmap->pixels[i] = toRgb565(rgb(std::uint8_t(p), std::uint8_t(p >> 8), std::uint8_t(p >> 16)));
    }
    return bitmap.release();
}

}  // namespace plat
