// Where the lines of a paragraph break: the Unicode line-breaking rules, and greedy filling of a box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace plat::gfx {

// What may happen after each code point of a paragraph.
enum class BreakAfter : std::uint8_t { Never, May, Must };

// The Unicode line-breaking rules (Unicode 15.0), as strict Japanese typography keeps them: besides a closing
// bracket or a stop, a small kana or the long vowel mark never starts a line. The last code point's entry is
// Must. Any values are taken: surrogates and values above U+10FFFF break as letters do.
std::vector<BreakAfter> breakOpportunities(std::u32string_view paragraph);

struct LineRange {
    std::size_t begin = 0;  // code points of the paragraph
    std::size_t end = 0;
    bool operator==(const LineRange&) const = default;
};

// Fills lines greedily: each takes as many pieces between break opportunities as fit `boxWidth`. The spaces
// where a line breaks are left out of both lines (a line's leading spaces at the paragraph's start stay), and
// a piece wider than the box keeps a line of its own, to be cut at the box's edge rather than split.
// `prefixWidths` has one entry more than the paragraph: the width of its first i code points.
std::vector<LineRange> wrapParagraph(std::u32string_view paragraph, std::span<const std::int32_t> prefixWidths,
                                     std::int32_t boxWidth);

}  // namespace plat::gfx
