// The desktop window's view of the screen: fitting, mapping points both ways, and the sharp scaler.
#include "platform/core/view.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/surface.h"

namespace plat::core {
namespace {

// A whole scale is kept while it fills at least this share of what a sharp scale could.
constexpr double WholeEnough = 0.9;

// RGB565 to XRGB as SDL expands it (v * 255 / max, rounded down), so colours look as they always did.
std::uint32_t expand(std::uint16_t p) {
    const std::uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
    return (r * 255 / 31) << 16 | (g * 255 / 63) << 8 | (b * 255 / 31);
}

std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t wb) {
    const std::uint32_t wa = 256 - wb;
    const std::uint32_t rb = ((a & 0xFF00FF) * wa + (b & 0xFF00FF) * wb) >> 8;
    const std::uint32_t g = ((a & 0x00FF00) * wa + (b & 0x00FF00) * wb) >> 8;
    return (rb & 0xFF00FF) | (g & 0x00FF00);
}

}  // namespace

ViewTransform fitScreen(std::int32_t outW, std::int32_t outH) {
    ViewTransform v;
    v.outW = std::max(outW, 1);
    v.outH = std::max(outH, 1);
    const double fit = std::min(double(v.outW) / ScreenWidth, double(v.outH) / ScreenHeight);
    const double whole = std::floor(fit);
    if (whole >= 1 && whole >= fit * WholeEnough) {
        v.scale = whole;
        v.whole = true;
    } else {
        v.scale = fit;
        v.whole = false;
    }
    v.width = std::clamp(std::int32_t(std::lround(ScreenWidth * v.scale)), 1, v.outW);
    v.height = std::clamp(std::int32_t(std::lround(ScreenHeight * v.scale)), 1, v.outH);
    if (!v.whole) v.scale = std::min(double(v.width) / ScreenWidth, double(v.height) / ScreenHeight);
    v.left = (v.outW - v.width) / 2;
    v.top = (v.outH - v.height) / 2;
    return v;
}

Point windowToScreen(const ViewTransform& v, double x, double y) {
    return {std::int32_t(std::floor((x - v.left) / v.scale)), std::int32_t(std::floor((y - v.top) / v.scale))};
}

Point screenToWindow(const ViewTransform& v, Point p) {
    return {v.left + std::int32_t(std::floor((p.x + 0.5) * v.scale)),
            v.top + std::int32_t(std::floor((p.y + 0.5) * v.scale))};
}

std::int32_t wholeScaleFitting(std::int32_t areaW, std::int32_t areaH) {
    return std::max(1, std::min(areaW / ScreenWidth, areaH / ScreenHeight));
}

void Scaler::setView(const ViewTransform& view) {
    view_ = view;
    // Output pixel i covers [i, i + 1) of the window; source pixel s covers [s * scale, (s + 1) * scale).
    auto makeTaps = [this](std::int32_t n, std::int32_t sourceSize) {
        std::vector<Tap> taps(std::size_t(std::max(n, 0)));
        for (std::int32_t i = 0; i < n; ++i) {
            const double start = i / view_.scale, end = (i + 1) / view_.scale;
            Tap& t = taps[std::size_t(i)];
            t.a = std::clamp(std::int32_t(std::floor(start)), 0, sourceSize - 1);
            t.b = t.a;
            const double edge = t.a + 1.0;
            if (view_.scale > 1 && end > edge + 1e-9 && t.a + 1 < sourceSize) {
                // The output pixel straddles two source pixels: blend them by how much of it each covers.
                t.b = t.a + 1;
                t.wb = std::uint32_t(std::lround((end - edge) / (end - start) * 256));
                if (t.wb == 0) t.b = t.a;
            }
        }
        return taps;
    };
    cols_ = makeTaps(view_.width, ScreenWidth);
    rows_ = makeTaps(view_.height, ScreenHeight);
    line_.assign(std::size_t(view_.width), 0);
    lineA_.assign(std::size_t(view_.width), 0);
    lineB_.assign(std::size_t(view_.width), 0);
}

void Scaler::scaleRow(const std::uint16_t* src, std::uint32_t* out) {
    for (std::size_t i = 0; i < cols_.size(); ++i) {
        const Tap& t = cols_[i];
        const std::uint32_t a = expand(src[t.a]);
        out[i] = t.b == t.a ? a : blend(a, expand(src[t.b]), t.wb);
    }
}

void Scaler::scale(const std::uint16_t* screen, std::int32_t srcTop, std::int32_t srcBottom, std::uint8_t* out,
                   std::int32_t pitch, std::int32_t& first, std::int32_t& last) {
    // Window rows: a picture placed low in a tall window has rows below its own height.
    first = view_.top + view_.height;
    last = 0;
    std::int32_t haveA = -1, haveB = -1;
    const std::size_t bytes = line_.size() * sizeof(std::uint32_t);
    for (std::int32_t y = 0; y < view_.height; ++y) {
        const Tap& t = rows_[std::size_t(y)];
        if (std::max(t.a, t.b) < srcTop || std::min(t.a, t.b) >= srcBottom) continue;
        if (haveA != t.a) {
            if (haveB == t.a) {
                std::swap(lineA_, lineB_);
                std::swap(haveA, haveB);
            } else {
                scaleRow(screen + std::size_t(t.a) * ScreenWidth, lineA_.data());
                haveA = t.a;
            }
        }
        const std::uint32_t* row = lineA_.data();
        if (t.b != t.a) {
            if (haveB != t.b) {
                scaleRow(screen + std::size_t(t.b) * ScreenWidth, lineB_.data());
                haveB = t.b;
            }
            for (std::size_t i = 0; i < line_.size(); ++i) line_[i] = blend(lineA_[i], lineB_[i], t.wb);
            row = line_.data();
        }
        std::memcpy(out + std::size_t(view_.top + y) * std::size_t(pitch) + std::size_t(view_.left) * 4, row, bytes);
        first = std::min(first, view_.top + y);
        last = view_.top + y + 1;
    }
    if (first >= last) first = last = 0;
}

}  // namespace plat::core
