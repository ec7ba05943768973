// Small helpers for the drawing tests: bitmaps in memory contexts, pixel queries and an in-memory byte supplier.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx.h"
#include "platform/image.h"

namespace gfxtest {

// A bitmap filled with one value and selected into a fresh memory context.
struct Canvas {
    plat::Bitmap bitmap;
    plat::Dc* dc = nullptr;
    Canvas(std::int32_t width, std::int32_t height, std::uint16_t fill = 0);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    std::uint16_t at(std::int32_t x, std::int32_t y) const { return bitmap.row(y)[x]; }
};

// A context as the window system makes one for a client area: drawing at `origin` of `surface`, cut to `clip`.
plat::Dc windowDc(plat::Bitmap& surface, plat::Point origin, const plat::Rect& clip);

// Little-endian words for building files in tests.
void putLe16(std::vector<std::uint8_t>& out, std::uint32_t value);
void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value);

// The smallest rectangle holding every pixel that differs from `background`; empty when none does.
plat::Rect inkBounds(const plat::Bitmap& bitmap, std::uint16_t background);
std::int32_t countPixels(const plat::Bitmap& bitmap, std::uint16_t value);

// Serves bytes like the game's resource reader, and remembers how it was asked.
struct MemoryFeed {
    const std::vector<std::uint8_t>* data = nullptr;
    std::size_t position = 0;
    std::uint32_t largestRequest = 0;
    std::int32_t calls = 0;
    static std::uint32_t supply(std::uint8_t* buffer, std::uint32_t maximum, void* user);
};

struct BitmapDeleter {
    void operator()(plat::Bitmap* bitmap) const { plat::deleteBitmap(bitmap); }
};
using BitmapPtr = std::unique_ptr<plat::Bitmap, BitmapDeleter>;

// Decodes bytes through a work buffer of the given size.
BitmapPtr decodeBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t bufferSize = 1024,
                      std::int32_t maxWidth = 10000, std::int32_t maxHeight = 10000, MemoryFeed* feedOut = nullptr);

}  // namespace gfxtest
