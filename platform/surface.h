// RGB565 bitmaps and drawing contexts: the pixel model that every drawing service works on.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/geometry.h"

namespace plat {

struct Font;    // a rasterised font, made by the text service
struct Window;  // a window, made by the window service

// An off-screen picture, a window's backing surface or the screen itself: 16 bits per pixel, row-major.
// Counts the objects of a type that exist: tests look through it for what showing and closing leaves behind.
template <class T>
struct LiveCount {
    static inline std::atomic<std::int64_t> now{0};
    LiveCount() noexcept { ++now; }
    LiveCount(const LiveCount&) noexcept { ++now; }
    LiveCount& operator=(const LiveCount&) noexcept = default;
    ~LiveCount() { --now; }
};

struct Bitmap {
    LiveCount<Bitmap> counted;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint16_t> pixels;

    Bitmap() = default;
    Bitmap(std::int32_t w, std::int32_t h)
        : width(w), height(h), pixels(std::size_t(w > 0 && h > 0 ? w : 0) * std::size_t(w > 0 && h > 0 ? h : 0), 0) {}
    std::uint16_t* row(std::int32_t y) { return pixels.data() + std::size_t(y) * std::size_t(width); }
    const std::uint16_t* row(std::int32_t y) const { return pixels.data() + std::size_t(y) * std::size_t(width); }
    Rect bounds() const { return {0, 0, width, height}; }
};

struct Pen {
    Colour colour = 0;
    std::int32_t width = 0;  // 0 and 1 both draw one pixel wide
};

enum class BkMode { Opaque, Transparent };
enum class DcKind { Window, Screen, Memory };

// A drawing context. Every drawing call names one; each thread draws through contexts of its own.
// Coordinates given to drawing calls are context coordinates: `origin` maps them onto `surface`,
// and nothing outside `clip` (surface coordinates) is ever written.
struct Dc {
    LiveCount<Dc> counted;
    DcKind kind = DcKind::Memory;
    Bitmap* surface = nullptr;   // where the pixels go; null for a memory context with no bitmap selected
    Point origin;                // surface position of the context's (0, 0)
    Rect clip;                   // surface rectangle that drawing may touch
    Window* window = nullptr;    // window contexts: the window drawn on
    Bitmap* selected = nullptr;  // memory contexts: the bitmap selected in
    Pen* pen = nullptr;          // null draws with a one-pixel black pen
    Font* font = nullptr;        // null draws with the system font
    Colour textColour = 0;
    Colour bkColour = rgb(255, 255, 255);
    BkMode bkMode = BkMode::Opaque;
};

// Held by every primitive while it touches pixels, and by the compositor while it reads window surfaces,
// so that both game threads and the display can share surfaces without races. Recursive: a service may
// call another while holding it.
std::recursive_mutex& surfaceLock();

// The 240 x 320 screen the compositor builds from the windows (and the navigation bar and menu bar).
constexpr std::int32_t ScreenWidth = 240;
constexpr std::int32_t ScreenHeight = 320;
Bitmap& screenSurface();

}  // namespace plat
