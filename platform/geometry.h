// Plain value types shared by every service of the handheld layer: colours, points and rectangles.
#pragma once

#include <algorithm>
#include <cstdint>

namespace plat {

// A colour as the game writes it: 0x00BBGGRR (so 0x00FFFF is yellow and 0xFE00FF is red 255, blue 254).
using Colour = std::uint32_t;

constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return Colour(r) | (Colour(g) << 8) | (Colour(b) << 16);
}
constexpr std::uint8_t redOf(Colour c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t greenOf(Colour c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t blueOf(Colour c) { return std::uint8_t((c >> 16) & 0xFF); }

// The screen and every bitmap hold 16-bit RGB565 pixels.
constexpr std::uint16_t toRgb565(Colour c) {
    return std::uint16_t(((redOf(c) >> 3) << 11) | ((greenOf(c) >> 2) << 5) | (blueOf(c) >> 3));
}
// Expands with the top bits repeated, so white stays 255 and black stays 0.
constexpr Colour fromRgb565(std::uint16_t p) {
    const unsigned r5 = (p >> 11) & 0x1F, g6 = (p >> 5) & 0x3F, b5 = p & 0x1F;
    return rgb(std::uint8_t((r5 << 3) | (r5 >> 2)), std::uint8_t((g6 << 2) | (g6 >> 4)),
               std::uint8_t((b5 << 3) | (b5 >> 2)));
}

struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

// Left, top, right, bottom; right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    constexpr std::int32_t width() const { return right - left; }
    constexpr std::int32_t height() const { return bottom - top; }
    constexpr bool empty() const { return right <= left || bottom <= top; }
    constexpr bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    constexpr Rect offset(std::int32_t dx, std::int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// The smallest rectangle holding both; an empty rectangle adds nothing.
constexpr Rect unionRect(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

constexpr Rect intersectRect(const Rect& a, const Rect& b) {
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.empty()) return {};
    return r;
}

}  // namespace plat
