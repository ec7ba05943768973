// What the text service needs from the font cache: metrics and rasterised glyphs of a font.
#pragma once

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/surface.h"

struct FT_FaceRec_;  // FreeType's face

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

// FreeType and fontconfig are not thread-safe: the two calls below, and every use of a face they hand out (the
// text shaper's too), happen while this lock is held.
std::unique_lock<std::mutex> lockFonts();

// The face that draws `codePoint` at `font`'s size: the font's own, else another installed font's that has it,
// else the font's own (whose empty box then stands for it). Lives as long as the font.
FT_FaceRec_* faceDrawing(Font& font, char32_t codePoint);

// Glyph `index` of `face` (one `faceDrawing` gave for `font`), rasterised once. The reference stays valid while
// the font lives: glyphs are made once and then only read, so they may be drawn without holding the lock.
const GlyphImage& glyphImage(Font& font, FT_FaceRec_* face, unsigned index);

// UTF-16 to code points; broken surrogates become U+FFFD.
std::u32string toCodePoints(std::u16string_view text);

}  // namespace plat::gfx
