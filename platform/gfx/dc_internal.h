// Helpers shared by the drawing primitives, and the hook through which the window system frees screen contexts.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace plat {

// Frees a context made by getScreenDc(). The window system's releaseDc(nullptr, dc) calls it; contexts of
// any other kind are left alone, so a wrong call cannot free a window's or a memory context.
void freeScreenDc(Dc* dc);

}  // namespace plat

namespace plat::gfx {

// The whole of a bitmap, or nothing when its pixel store does not match its size (never trust a stray bitmap).
Rect surfaceBounds(const Bitmap& bitmap);

// The surface rectangle a context may write: its clip cut to its surface; empty without a surface.
// Call with surfaceLock() held, since deleting a bitmap changes the contexts it was selected into.
Rect writableRect(const Dc& dc);

// Mixes `colour` over an RGB565 pixel with coverage 0 (keep) to 255 (replace).
std::uint16_t blend565(std::uint16_t pixel, Colour colour, std::uint8_t coverage);

// Coordinates given to the primitives are pulled into +-2^28, far beyond any surface, so that adding a context's
// origin or a block's size can never overflow.
constexpr std::int32_t CoordinateLimit = 1 << 28;
constexpr std::int32_t clampCoordinate(std::int32_t v) { return std::clamp(v, -CoordinateLimit, CoordinateLimit); }
constexpr Rect clampRect(const Rect& r) {
    return {clampCoordinate(r.left), clampCoordinate(r.top), clampCoordinate(r.right), clampCoordinate(r.bottom)};
}
constexpr Point clampPoint(Point p) { return {clampCoordinate(p.x), clampCoordinate(p.y)}; }

// Sets one pixel given in context coordinates, if the context may write it.
inline void plot(Dc& dc, const Rect& writable, std::int32_t x, std::int32_t y, std::uint16_t value) {
    const Point p{x + dc.origin.x, y + dc.origin.y};
    if (writable.contains(p)) dc.surface->row(p.y)[p.x] = value;
}

// Fills a surface rectangle (already cut to what may be written) with one value.
void fillSurface(Bitmap& surface, const Rect& r, std::uint16_t value);

}  // namespace plat::gfx
