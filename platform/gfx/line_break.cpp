// Line breaking: libunibreak's opportunities, the strict Japanese rule on top, and the greedy fill.
#include "platform/gfx/line_break.h"

#include <linebreak.h>

#include <algorithm>
#include <iterator>
#include <mutex>

namespace plat::gfx {

namespace {

// Line-breaking class CJ (small kana, the prolonged sound mark): the rules leave their treatment to the
// language; strict Japanese, which the game's texts follow, never starts a line with them.
constexpr char32_t SmallKana[] = {
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x3083, 0x3085, 0x3087, 0x308E, 0x3095, 0x3096,  // hiragana
    0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30C3, 0x30E3, 0x30E5, 0x30E7, 0x30EE, 0x30F5, 0x30F6,  // katakana
    0x30FC,                                                                                          // ー
};

bool neverStartsALine(char32_t c) {
    return std::find(std::begin(SmallKana), std::end(SmallKana), c) != std::end(SmallKana) ||
           (c >= 0x31F0 && c <= 0x31FF) ||  // katakana phonetic extensions
           (c >= 0xFF67 && c <= 0xFF70);    // half-width small katakana and ｰ
}

}  // namespace

std::vector<BreakAfter> breakOpportunities(std::u32string_view paragraph) {
    static std::once_flag ready;
    std::call_once(ready, init_linebreak);
    std::vector<char> found(paragraph.size());
    static_assert(sizeof(char32_t) == sizeof(utf32_t));
    set_linebreaks_utf32(reinterpret_cast<const utf32_t*>(paragraph.data()), paragraph.size(), nullptr,
                         found.data());
    std::vector<BreakAfter> out(paragraph.size(), BreakAfter::Never);
    for (std::size_t i = 0; i < paragraph.size(); ++i) {
        if (found[i] == LINEBREAK_MUSTBREAK) {
            out[i] = BreakAfter::Must;
        } else if (found[i] == LINEBREAK_ALLOWBREAK &&
                   !(i + 1 < paragraph.size() && neverStartsALine(paragraph[i + 1]))) {
            out[i] = BreakAfter::May;
        }
    }
    if (!out.empty()) out.back() = BreakAfter::Must;
    return out;
}

std::vector<LineRange> wrapParagraph(std::u32string_view paragraph, std::span<const std::int32_t> prefixWidths,
                                     std::int32_t boxWidth) {
    const auto width = [&](std::size_t begin, std::size_t end) { return prefixWidths[end] - prefixWidths[begin]; };
    const std::vector<BreakAfter> breaks = breakOpportunities(paragraph);
    std::vector<LineRange> lines;
    LineRange line;
    std::size_t pieceBegin = 0;
    for (std::size_t i = 0; i < paragraph.size(); ++i) {
        if (breaks[i] == BreakAfter::Never) continue;
        const std::size_t pieceEnd = i + 1;
        std::size_t inkEnd = pieceEnd;  // the piece without its trailing spaces
        while (inkEnd > pieceBegin && paragraph[inkEnd - 1] == U' ') --inkEnd;
        if (inkEnd > pieceBegin) {
            if (line.end == line.begin || width(line.begin, inkEnd) <= boxWidth) {
                line.end = inkEnd;
            } else {
                lines.push_back(line);
                line = {pieceBegin, inkEnd};
            }
        }
        pieceBegin = pieceEnd;
        if (breaks[i] == BreakAfter::Must && pieceEnd < paragraph.size()) {
            lines.push_back(line);
            line = {pieceEnd, pieceEnd};
        }
    }
    lines.push_back(line);
    return lines;
}

}  // namespace plat::gfx
