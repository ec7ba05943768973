// Block copies and rectangle fills.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/gfx.h"
#include "platform/gfx/dc_internal.h"

namespace plat {

namespace gfx {

// Mixes single pixels, fills rectangles and copies blocks on RGB565 surfaces. Fills and copies
// hold the surface lock while they limit the coordinates, move them by the context's origin and
// cut them to what may be written. Only then do they touch pixels, because the row loops check no
// bounds themselves.
std::uint16_t blend565(std::uint16_t pixel, Colour colour, std::uint8_t coverage) {
    if (coverage == 0) return pixel;
    if (coverage == 255) return toRgb565(colour);
    const Colour under = fromRgb565(pixel);
    const auto mix = [coverage](std::uint8_t back, std::uint8_t front) {
        const int a = coverage;
        // Adding 127 rounds to the nearest value: back 10, front 20 and coverage 200 give 4677 /
        // 255 = 18, where plain division would give 17.
        return std::uint8_t((back * (255 - a) + front * a + 127) / 255);
    };
    return toRgb565(rgb(mix(redOf(under), redOf(colour)), mix(greenOf(under), greenOf(colour)),
                        mix(blueOf(under), blueOf(colour))));
}

// The rectangle must already lie inside the surface, as nothing is clipped here.
void fillSurface(Bitmap& surface, const Rect& r, std::uint16_t value) {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        std::uint16_t* row = surface.row(y);
        std::fill(row + r.left, row + r.right, value);
    }
}

}  // namespace gfx

namespace {

void fillInContext(Dc* dc, const Rect& r, std::uint16_t value) {
    if (!dc) return;
    std::lock_guard lock(surfaceLock());
    // Clamping comes before the offset so that adding the origin cannot overflow. The lock must
    // already be held, since deleting a bitmap can clear the context's surface.
    const Rect target = intersectRect(gfx::clampRect(r).offset(dc->origin.x, dc->origin.y), gfx::writableRect(*dc));
    if (!target.empty()) gfx::fillSurface(*dc->surface, target, value);
}

// Copies rows of a rectangle within or between surfaces; rows are walked against the direction of the move
// and each row is moved as a block, so an overlapping copy inside one bitmap reads nothing it already wrote.
void copyPixels(Bitmap& to, const Rect& target, const Bitmap& from, Point source) {
    const std::int32_t rows = target.height();
    const std::size_t bytes = std::size_t(target.width()) * sizeof(std::uint16_t);
    // Moving down by one row inside a bitmap has to start at the bottom, or row 1 would be
    // overwritten before it is copied to row 2. Sideways overlap within a row is left to memmove.
    const bool upwards = &to == &from && target.top > source.y;
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::int32_t k = upwards ? rows - 1 - i : i;
        std::memmove(to.row(target.top + k) + target.left, from.row(source.y + k) + source.x, bytes);
    }
}

}  // namespace

bool bitBlt(Dc* dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Dc* src, std::int32_t sx,
            std::int32_t sy, Rop rop) {
    if (!dst) return false;
    if (rop != Rop::SrcCopy && rop != Rop::Blackness) return false;
    std::lock_guard lock(surfaceLock());
    if (!dst->surface) return false;
    // An empty block counts as success, even when the source is null.
    if (w <= 0 || h <= 0) return true;
    const Point at{gfx::clampCoordinate(x) + dst->origin.x, gfx::clampCoordinate(y) + dst->origin.y};
    const Rect wanted{at.x, at.y, at.x + gfx::clampCoordinate(w), at.y + gfx::clampCoordinate(h)};
    Rect target = intersectRect(wanted, gfx::writableRect(*dst));
    if (rop == Rop::Blackness) {
        if (!target.empty()) gfx::fillSurface(*dst->surface, target, 0);
        return true;
    }
    if (!src || !src->surface) return false;
    // The source rectangle, moved onto the destination surface, cuts the target further.
    const Point sourceAt{gfx::clampCoordinate(sx) + src->origin.x, gfx::clampCoordinate(sy) + src->origin.y};
    // dx and dy lead from source to destination positions. With zero origins, x = -5 and sx = 0
    // give dx = -5; a target cut to start at 0 then reads from source column 0 - (-5) = 5.
    const std::int32_t dx = wanted.left - sourceAt.x, dy = wanted.top - sourceAt.y;
    const Rect readable = intersectRect(src->clip, gfx::surfaceBounds(*src->surface));
    target = intersectRect(target, readable.offset(dx, dy));
    if (target.empty()) return true;
    copyPixels(*dst->surface, target, *src->surface, {target.left - dx, target.top - dy});
    return true;
}

void fillBlack(Dc* dc, const Rect& r) { fillInContext(dc, r, 0); }

void fillRect(Dc* dc, const Rect& r, Colour colour) { fillInContext(dc, r, toRgb565(colour)); }

}  // namespace plat
