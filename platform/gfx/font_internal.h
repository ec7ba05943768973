// What the text service needs from the font cache: metrics and rasterised glyphs of a font.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/surface.h"

namespace plat::gfx {

// One rasterised glyph: an 8-bit coverage map placed relative to the pen on the baseline.
struct GlyphImage {
    std::int32_t left = 0;     // from the pen position to the map's first column
    std::int32_t top = 0;      // from the baseline up to the map's first row
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t advance = 0;  // how far the pen moves
    std::vector<std::uint8_t> coverage;  // width x height, row-major
};

struct FontMetrics {
    std::int32_t height = 0;  // the character cell: one line
    std::int32_t ascent = 0;  // from the cell's top to the baseline
};

// The font itself or, for null, the system font (cell height 12, regular weight). Null only when no font
// file could be loaded at all.
const Font* resolveFont(const Font* font);
FontMetrics metricsOf(const Font* font);

// The glyph of every code point of `text`, in order. The pointers stay valid while the font lives: glyphs are
// made once and then only read, so they may be drawn from without holding the font lock.
void glyphsFor(const Font* font, std::u32string_view text, std::vector<const GlyphImage*>& out);

// UTF-16 to code points; broken surrogates become U+FFFD.
std::u32string toCodePoints(std::u16string_view text);

}  // namespace plat::gfx
