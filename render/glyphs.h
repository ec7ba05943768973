// The text behind the digit glyphs: bounded number formatting and the character-to-glyph mapping.
#pragma once

#include <cstdint>
#include <string>

enum class GlyphSet {
    Big,    // "1".."9", "0"
    Small,  // "1".."9", "0"
    Plus,   // "1".."9", "0", "+"
};

// "%d" of value ("+%d" when `plus`), cut to the 9 characters a 10-character buffer holds.
std::string formatGlyphText(std::int32_t value, bool plus);

// Index of the glyph drawn for character c: "1" to "9" give 0 to 8; any other character gives the "0" glyph (9),
// except in the plus set, where only "0" does and every other character gives the "+" (10).
std::int32_t glyphIndex(GlyphSet set, char c);
