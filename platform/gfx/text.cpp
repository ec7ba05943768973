// Text in a box: line breaking, alignment, background, and glyphs blended onto RGB565.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/gfx.h"
#include "platform/gfx/dc_internal.h"
#include "platform/gfx/font_internal.h"

namespace plat {

namespace {

struct Line {
    std::size_t begin = 0;  // code point range of the text
    std::size_t end = 0;
    std::int32_t width = 0;
};

// Pen advance of every code point, plus a running sum for the width of any range.
struct Advances {
    std::vector<std::int32_t> prefix{0};
    std::int32_t width(std::size_t begin, std::size_t end) const { return prefix[end] - prefix[begin]; }
};

Advances advancesOf(const std::vector<const gfx::GlyphImage*>& glyphs) {
    Advances advances;
    advances.prefix.reserve(glyphs.size() + 1);
    for (const auto* glyph : glyphs) advances.prefix.push_back(advances.prefix.back() + glyph->advance);
    return advances;
}

// Greedy wrapping of one paragraph at spaces: the spaces where a line breaks are dropped, and a word wider than
// the box keeps a line of its own (it is cut at the box's edge rather than split).
void wrapParagraph(const std::u32string& text, std::size_t begin, std::size_t end, const Advances& advances,
                   std::int32_t boxWidth, std::vector<Line>& lines) {
    std::size_t lineBegin = begin, lineEnd = begin, at = begin;
    while (at < end) {
        std::size_t wordBegin = at;
        while (wordBegin < end && text[wordBegin] == U' ') ++wordBegin;
        std::size_t wordEnd = wordBegin;
        while (wordEnd < end && text[wordEnd] != U' ') ++wordEnd;
        if (wordBegin == end) break;
        if (lineEnd == lineBegin || advances.width(lineBegin, wordEnd) <= boxWidth) {
            lineEnd = wordEnd;
        } else {
            lines.push_back({lineBegin, lineEnd, 0});
            lineBegin = wordBegin;
            lineEnd = wordEnd;
        }
        at = wordEnd;
    }
    lines.push_back({lineBegin, lineEnd, 0});
}

std::vector<Line> breakLines(const std::u32string& text, const Advances& advances, std::uint32_t format,
                             std::int32_t boxWidth) {
    std::vector<Line> lines;
    if (format & TextSingleLine) {
        lines.push_back({0, text.size(), 0});
    } else {
        std::size_t begin = 0;
        while (true) {
            const std::size_t newline = std::min(text.find(U'\n', begin), text.size());
            if (format & TextWordBreak) {
                wrapParagraph(text, begin, newline, advances, boxWidth, lines);
            } else {
                lines.push_back({begin, newline, 0});
            }
            if (newline == text.size()) break;
            begin = newline + 1;
        }
    }
    for (Line& line : lines) line.width = advances.width(line.begin, line.end);
    return lines;
}

void drawGlyph(Bitmap& surface, const Rect& clip, const gfx::GlyphImage& glyph, Point pen, Colour colour) {
    const Rect placed{pen.x + glyph.left, pen.y - glyph.top, pen.x + glyph.left + glyph.width,
                      pen.y - glyph.top + glyph.height};
    const Rect visible = intersectRect(placed, clip);
    for (std::int32_t y = visible.top; y < visible.bottom; ++y) {
        const std::uint8_t* coverage = glyph.coverage.data() + std::size_t(y - placed.top) * std::size_t(glyph.width);
        std::uint16_t* row = surface.row(y);
        for (std::int32_t x = visible.left; x < visible.right; ++x) {
            row[x] = gfx::blend565(row[x], colour, coverage[x - placed.left]);
        }
    }
}

}  // namespace

std::int32_t drawText(Dc* dc, std::u16string_view text, const Rect& givenBox, std::uint32_t format) {
    if (!dc) return 0;
    const Rect box = gfx::clampRect(givenBox);
    // '\r' never shows: a "\r\n" pair breaks a line like a lone "\n".
    std::u32string points = gfx::toCodePoints(text);
    std::erase(points, U'\r');
    if (points.empty()) return 0;
    std::vector<const gfx::GlyphImage*> glyphs;
    gfx::glyphsFor(dc->font, points, glyphs);
    const gfx::FontMetrics metrics = gfx::metricsOf(dc->font);
    const Advances advances = advancesOf(glyphs);
    const std::vector<Line> lines = breakLines(points, advances, format, box.width());

    const bool centredVertically = (format & TextSingleLine) && (format & TextVCentre);
    const std::int32_t firstTop = centredVertically ? box.top + (box.height() - metrics.height) / 2 : box.top;
    const std::int32_t drawnHeight = (firstTop - box.top) + std::int32_t(lines.size()) * metrics.height;

    std::lock_guard lock(surfaceLock());
    Rect clip = gfx::writableRect(*dc);
    if (!(format & TextNoClip)) clip = intersectRect(clip, box.offset(dc->origin.x, dc->origin.y));
    if (clip.empty()) return drawnHeight;
    const std::uint16_t background = toRgb565(dc->bkColour);
    std::int32_t top = firstTop + dc->origin.y;
    for (const Line& line : lines) {
        std::int32_t x = box.left;
        if (format & TextRight) {
            x = box.right - line.width;
        } else if (format & TextCentre) {
            x = box.left + (box.width() - line.width) / 2;
        }
        x += dc->origin.x;
        if (dc->bkMode == BkMode::Opaque) {
            const Rect cell = intersectRect({x, top, x + line.width, top + metrics.height}, clip);
            if (!cell.empty()) gfx::fillSurface(*dc->surface, cell, background);
        }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            drawGlyph(*dc->surface, clip, *glyphs[i], {x, top + metrics.ascent}, dc->textColour);
            x += glyphs[i]->advance;
        }
        top += metrics.height;
    }
    return drawnHeight;
}

Point measureText(const Font* font, std::u16string_view text) {
    std::vector<const gfx::GlyphImage*> glyphs;
    gfx::glyphsFor(font, gfx::toCodePoints(text), glyphs);
    std::int32_t width = 0;
    for (const auto* glyph : glyphs) width += glyph->advance;
    return {width, gfx::metricsOf(font).height};
}

Point averageCharSize(const Font* font) {
    // The dialog base unit rule: the 52 letters' width over 26, halved with rounding.
    const Point letters = measureText(font, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return {(letters.x / 26 + 1) / 2, letters.y};
}

}  // namespace plat
