// Text shaping: the glyphs that draw a paragraph, in runs of one direction, script and face.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gfx/font_internal.h"

namespace plat::gfx {

struct ShapedGlyph {
    const GlyphImage* image = nullptr;
    std::size_t cluster = 0;     // the first code point of the paragraph it draws
    std::int32_t advance = 0;    // how far the pen moves, in pixels
    std::int32_t xOffset = 0;    // where it sits from the pen: right
    std::int32_t yOffset = 0;    // and up
};

struct ShapedRun {
    std::size_t begin = 0;  // code points of the paragraph
    std::size_t end = 0;
    std::uint8_t level = 0;  // bidirectional level; odd runs right to left
    std::vector<ShapedGlyph> glyphs;  // in visual order, left to right
};

// Shapes one paragraph (HarfBuzz) in runs of one level, script and face, in reading order. Each glyph keeps the
// pixel advance it has drawn alone; what the shaper adds (a mark's place, a joining form's width) comes on top.
// Kerning and ligatures are left out of left-to-right runs, whose letters keep the places they always had.
std::vector<ShapedRun> shapeParagraph(const Font* font, std::u32string_view paragraph,
                                      std::span<const std::uint8_t> levels);

}  // namespace plat::gfx
