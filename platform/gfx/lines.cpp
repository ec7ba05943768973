// Pens and polylines, drawn with Bresenham's algorithm.
#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/gfx.h"
#include "platform/gfx/dc_internal.h"

namespace plat {

namespace {

// Plots a pen-sized dot centred on (x, y); pens of width 0 and 1 are one pixel.
void dot(Dc& dc, const Rect& writable, std::int32_t x, std::int32_t y, std::int32_t width, std::uint16_t value) {
    if (width <= 1) {
        gfx::plot(dc, writable, x, y, value);
        return;
    }
    // An even width leans left and up: at 10, width 3 covers 9 to 11 and width 4 covers 8 to 11.
    const std::int32_t left = x + dc.origin.x - width / 2, top = y + dc.origin.y - width / 2;
    const Rect square = intersectRect({left, top, left + width, top + width}, writable);
    if (!square.empty()) gfx::fillSurface(*dc.surface, square, value);
}

// Every pixel from `from` towards `to`, leaving out `to` itself.
void line(Dc& dc, const Rect& writable, Point from, Point to, std::int32_t width, std::uint16_t value) {
    // dy is kept negative, so one error term serves both axes. From (0,0) to (3,1) it starts at 3
    // - 1 = 2 and the dots fall on (0,0), (1,0) and (2,1).
    const std::int64_t dx = std::llabs(std::int64_t(to.x) - from.x), dy = -std::llabs(std::int64_t(to.y) - from.y);
    const std::int32_t stepX = from.x < to.x ? 1 : -1, stepY = from.y < to.y ? 1 : -1;
    std::int64_t error = dx + dy;
    Point p = from;
    while (p != to) {
        dot(dc, writable, p.x, p.y, width, value);
        // Taken once before both tests, so the x step can't sway the y test; when both pass, the
        // step is diagonal.
        const std::int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            p.y += stepY;
        }
    }
}

}  // namespace

Pen* createSolidPen(std::int32_t width, Colour colour) { return new Pen{colour, width < 0 ? 0 : width}; }

// The pen is borrowed, not owned. The previous one is returned so the caller can put it back; a
// null pen makes polyline use a default Pen.
Pen* selectPen(Dc* dc, Pen* pen) {
    if (!dc) return nullptr;
    Pen* previous = dc->pen;
    dc->pen = pen;
    return previous;
}

void deletePen(Pen* pen) { delete pen; }

void polyline(Dc* dc, const Point* points, std::int32_t count) {
    if (!dc || !points || count < 2) return;
    const Pen pen = dc->pen ? *dc->pen : Pen{};
    std::lock_guard lock(surfaceLock());
    const Rect writable = gfx::writableRect(*dc);
    if (writable.empty()) return;
    const std::uint16_t value = toRgb565(pen.colour);
    // Segments that cannot touch the writable area are skipped without walking them.
    const std::int32_t reach = pen.width / 2 + 1;
    // Moved back by the origin to match the points, and widened because a thick dot reaches past
    // its centre: width 5 reaches 2, and reach is 3.
    const Rect area{writable.left - dc->origin.x - reach, writable.top - dc->origin.y - reach,
                    writable.right - dc->origin.x + reach, writable.bottom - dc->origin.y + reach};
    for (std::int32_t i = 0; i + 1 < count; ++i) {
        const Point a = gfx::clampPoint(points[i]), b = gfx::clampPoint(points[i + 1]);
        // The right and bottom edges are exclusive; without the + 1 a horizontal or vertical
        // segment would have an empty box and be skipped.
        const Rect box{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
        // Each joint is drawn as the start of the next segment, and the last point of the polyline
        // stays undrawn.
        if (!intersectRect(box, area).empty()) line(*dc, writable, a, b, pen.width, value);
    }
}

}  // namespace plat
