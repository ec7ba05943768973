// Text in a box: shaped, broken into lines, put in visual order and aligned, on its background, its glyphs
// blended onto RGB565.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/gfx.h"
#include "platform/gfx/bidi.h"
#include "platform/gfx/dc_internal.h"
#include "platform/gfx/font_internal.h"
#include "platform/gfx/line_break.h"
#include "platform/gfx/shaping.h"

namespace plat {

namespace {

// A glyph of a laid-out line: where its image goes from the line's left end and baseline.
struct PlacedGlyph {
    const gfx::GlyphImage* image = nullptr;
    Point at;
};

struct Line {
    std::vector<PlacedGlyph> glyphs;  // left to right
    std::int32_t width = 0;
};

// One line of a shaped paragraph, the code points [range.begin, range.end): its runs put in visual order, and
// within each run the glyphs that draw those code points.
Line placeLine(const std::vector<gfx::ShapedRun>& runs, gfx::LineRange range) {
    std::vector<const gfx::ShapedRun*> pieces;
    std::vector<std::uint8_t> levels;
    for (const auto& run : runs) {
        if (run.end <= range.begin || run.begin >= range.end) continue;
        pieces.push_back(&run);
        levels.push_back(run.level);
    }
    Line line;
    for (std::size_t which : gfx::visualOrder(levels)) {
        for (const gfx::ShapedGlyph& glyph : pieces[which]->glyphs) {
            if (glyph.cluster < range.begin || glyph.cluster >= range.end) continue;
            line.glyphs.push_back({glyph.image, {line.width + glyph.xOffset, -glyph.yOffset}});
            line.width += glyph.advance;
        }
    }
    return line;
}

// The text's lines: paragraphs split at line breaks (unless the format asks for one line), each shaped, broken
// to fit the box when the format asks for it, and every line put in visual order.
std::vector<Line> layOut(const Font* font, std::u32string_view text, std::uint32_t format, std::int32_t boxWidth) {
    std::vector<Line> lines;
    std::size_t begin = 0;
    while (true) {
        const std::size_t newline =
            (format & TextSingleLine) ? text.size() : std::min(text.find(U'\n', begin), text.size());
        const std::u32string_view paragraph = text.substr(begin, newline - begin);
        const std::vector<gfx::ShapedRun> runs = gfx::shapeParagraph(font, paragraph, gfx::bidiLevels(paragraph));
        std::vector<gfx::LineRange> ranges{{0, paragraph.size()}};
        if (format & TextWordBreak) {
            std::vector<std::int32_t> prefix(paragraph.size() + 1, 0);
            for (const auto& run : runs) {
                for (const auto& glyph : run.glyphs) prefix[glyph.cluster + 1] += glyph.advance;
            }
            for (std::size_t i = 0; i < paragraph.size(); ++i) prefix[i + 1] += prefix[i];
            ranges = gfx::wrapParagraph(paragraph, prefix, boxWidth);
        }
        for (const gfx::LineRange& range : ranges) lines.push_back(placeLine(runs, range));
        if (newline == text.size()) break;
        begin = newline + 1;
    }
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
    const gfx::FontMetrics metrics = gfx::metricsOf(dc->font);
    const std::vector<Line> lines = layOut(dc->font, points, format, box.width());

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
        for (const PlacedGlyph& glyph : line.glyphs) {
            drawGlyph(*dc->surface, clip, *glyph.image, {x + glyph.at.x, top + metrics.ascent + glyph.at.y},
                      dc->textColour);
        }
        top += metrics.height;
    }
    return drawnHeight;
}

Point measureText(const Font* font, std::u16string_view text) {
    const std::vector<Line> lines = layOut(font, gfx::toCodePoints(text), TextSingleLine, 0);
    return {lines.front().width, gfx::metricsOf(font).height};
}

Point averageCharSize(const Font* font) {
    // The dialog base unit rule: the 52 letters' width over 26, halved with rounding.
    const Point letters = measureText(font, u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return {(letters.x / 26 + 1) / 2, letters.y};
}

}  // namespace plat
