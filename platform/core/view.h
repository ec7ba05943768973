// Where the 240 x 320 screen lies in a desktop window of any size, and the scaler that puts it there.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace plat::core {

// The screen shown in a window `outW` x `outH` pixels: as large as fits, centred. A whole-number scale when it
// fills the window well; otherwise the largest sharp scale (each device pixel an even block, block edges
// blended over at most one pixel).
struct ViewTransform {
    std::int32_t outW = 0, outH = 0;         // the window's drawable size in pixels
    std::int32_t left = 0, top = 0;          // where the picture starts
    std::int32_t width = 0, height = 0;      // the picture's size
    double scale = 1;                        // window pixels per device pixel
    bool whole = true;                       // a whole-number scale
};

ViewTransform fitScreen(std::int32_t outW, std::int32_t outH);
// A window pixel to the device screen point under it (outside 0..239, 0..319 when off the picture).
Point windowToScreen(const ViewTransform& view, double x, double y);
// The window pixel at the centre of a device pixel.
Point screenToWindow(const ViewTransform& view, Point screen);

// The largest whole scale at which a window fits an area of `areaW` x `areaH` pixels (at least 1).
std::int32_t wholeScaleFitting(std::int32_t areaW, std::int32_t areaH);

// Scales RGB565 rows into 32-bit XRGB rows along a ViewTransform.
class Scaler {
public:
    void setView(const ViewTransform& view);
    // Writes picture rows [top, bottom) that show device rows [srcTop, srcBottom) changed; `out` points at the
    // window pixel (0, 0), `pitch` in bytes. Returns the window rows written as [first, last).
    void scale(const std::uint16_t* screen, std::int32_t srcTop, std::int32_t srcBottom, std::uint8_t* out,
               std::int32_t pitch, std::int32_t& first, std::int32_t& last);

private:
    struct Tap {
        std::int32_t a = 0, b = 0;  // source indices
        std::uint32_t wb = 0;       // weight of b, 0..256
    };
    ViewTransform view_;
    std::vector<Tap> cols_, rows_;
    std::vector<std::uint32_t> line_, lineA_, lineB_;
    void scaleRow(const std::uint16_t* src, std::uint32_t* out);
};

}  // namespace plat::core
