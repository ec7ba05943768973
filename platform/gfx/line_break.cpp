// Line breaking: the Unicode line-breaking rules (UAX #14, Unicode 15.0), strict Japanese on top, and the greedy
// fill.
#include "platform/gfx/line_break.h"

#include <algorithm>
#include <iterator>

#include "platform/gfx/line_break_table.h"

namespace plat::gfx {

Lb lineBreakClass(char32_t c) {
    const LineBreakRange* end = LineBreakRanges + LineBreakRangeCount;
    const LineBreakRange* range =
        std::upper_bound(LineBreakRanges, end, c, [](char32_t v, const LineBreakRange& r) { return v < r.first; });
    if (range == LineBreakRanges || c > std::prev(range)->last) return Lb::AL;
    return std::prev(range)->cls;
}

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

template <typename... Classes>
bool in(Lb c, Classes... set) {
    return ((c == set) || ...);
}

// The class the rules after the first few see: the wide brackets and unassigned pictographs are brackets and
// ideographs to all but one rule.
Lb common(Lb c) {
    switch (c) {
        case Lb::OPW: return Lb::OP;
        case Lb::CPW: return Lb::CP;
        case Lb::IDX: return Lb::ID;
        default: return c;
    }
}

// One code point as the pair rules see it: a combining mark (or joiner) after a base takes the base's class.
struct Unit {
    Lb own;          // its own class (the joiner rule looks at it)
    Lb split;        // the class with the wide brackets and unassigned pictographs told apart
    Lb cls;          // common(split)
    bool mark;       // a combining mark (or joiner) carried by the base before it: never broken from it
    std::size_t ri;  // regional indicators in the run ending here (marks they carry not counted)
    std::size_t lastNonSpace;  // index of the last unit up to this one that is not a space, or npos
};

std::vector<Unit> units(std::u32string_view text) {
    std::vector<Unit> out(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        Unit& u = out[i];
        u.own = lineBreakClass(text[i]);
        u.split = u.own;
        const Unit* before = i > 0 ? &out[i - 1] : nullptr;
        if (in(u.own, Lb::CM, Lb::ZWJ)) {
            // A mark after a space, a break or nothing stands alone, as a letter.
            if (before && !in(before->cls, Lb::BK, Lb::CR, Lb::LF, Lb::NL, Lb::SP, Lb::ZW)) {
                u.split = before->split;
                u.mark = true;
            } else {
                u.split = Lb::AL;
            }
        }
        u.cls = common(u.split);
        u.ri = u.cls != Lb::RI ? 0 : (before && before->cls == Lb::RI ? before->ri : 0) + (u.mark ? 0 : 1);
        u.lastNonSpace = u.cls != Lb::SP ? i : before ? before->lastNonSpace : std::u32string_view::npos;
    }
    return out;
}

// The class of the unit before the base that unit `i` belongs to, or BK at the start.
Lb beforeBase(const std::vector<Unit>& u, std::size_t i) {
    while (i > 0 && u[i].mark) --i;
    return i > 0 ? u[i - 1].cls : Lb::BK;
}

// What the rules say between units `i` and `i + 1`, in their order: the first that speaks decides.
BreakAfter between(const std::vector<Unit>& u, std::size_t i) {
    const Lb a = u[i].cls, b = u[i + 1].cls;
    if (a == Lb::BK || a == Lb::LF || a == Lb::NL) return BreakAfter::Must;
    if (a == Lb::CR) return b == Lb::LF ? BreakAfter::Never : BreakAfter::Must;
    if (in(b, Lb::BK, Lb::CR, Lb::LF, Lb::NL, Lb::SP, Lb::ZW)) return BreakAfter::Never;
    const std::size_t p = u[i].lastNonSpace;
    const Lb beforeSpaces = p == std::u32string_view::npos ? Lb::BK : u[p].cls;
    if (beforeSpaces == Lb::ZW) return BreakAfter::May;
    if (u[i].own == Lb::ZWJ) return BreakAfter::Never;
    if (u[i + 1].mark) return BreakAfter::Never;
    if (a == Lb::WJ || b == Lb::WJ || a == Lb::GL) return BreakAfter::Never;
    if (b == Lb::GL && !in(a, Lb::SP, Lb::BA, Lb::HY)) return BreakAfter::Never;
    if (in(b, Lb::CL, Lb::CP, Lb::EX, Lb::IS, Lb::SY)) return BreakAfter::Never;
    // Across spaces: after an opening bracket, a quote before an opening one, a closing one before NS, B2 B2.
    if (beforeSpaces == Lb::OP) return BreakAfter::Never;
    if (beforeSpaces == Lb::QU && b == Lb::OP) return BreakAfter::Never;
    if (in(beforeSpaces, Lb::CL, Lb::CP) && b == Lb::NS) return BreakAfter::Never;
    if (beforeSpaces == Lb::B2 && b == Lb::B2) return BreakAfter::Never;
    if (a == Lb::SP) return BreakAfter::May;
    if (a == Lb::QU || b == Lb::QU) return BreakAfter::Never;
    if (a == Lb::CB || b == Lb::CB) return BreakAfter::May;
    if (in(b, Lb::BA, Lb::HY, Lb::NS) || a == Lb::BB) return BreakAfter::Never;
    if (in(a, Lb::HY, Lb::BA) && beforeBase(u, i) == Lb::HL) return BreakAfter::Never;
    if (a == Lb::SY && b == Lb::HL) return BreakAfter::Never;
    if (b == Lb::IN) return BreakAfter::Never;
    const bool letterA = in(a, Lb::AL, Lb::HL), letterB = in(b, Lb::AL, Lb::HL);
    if ((letterA && b == Lb::NU) || (a == Lb::NU && letterB)) return BreakAfter::Never;
    if ((a == Lb::PR && in(b, Lb::ID, Lb::EB, Lb::EM)) || (in(a, Lb::ID, Lb::EB, Lb::EM) && b == Lb::PO)) {
        return BreakAfter::Never;
    }
    if ((in(a, Lb::PR, Lb::PO) && letterB) || (letterA && in(b, Lb::PR, Lb::PO))) return BreakAfter::Never;
    // Numbers: prefixes, digits, separators and postfixes hold together.
    if ((in(a, Lb::CL, Lb::CP, Lb::NU) && in(b, Lb::PO, Lb::PR)) || (in(a, Lb::PO, Lb::PR) && in(b, Lb::OP, Lb::NU)) ||
        (in(a, Lb::HY, Lb::IS, Lb::NU, Lb::SY) && b == Lb::NU)) {
        return BreakAfter::Never;
    }
    // Korean syllable blocks.
    if ((a == Lb::JL && in(b, Lb::JL, Lb::JV, Lb::H2, Lb::H3)) || (in(a, Lb::JV, Lb::H2) && in(b, Lb::JV, Lb::JT)) ||
        (in(a, Lb::JT, Lb::H3) && b == Lb::JT)) {
        return BreakAfter::Never;
    }
    const auto korean = [](Lb c) { return in(c, Lb::JL, Lb::JV, Lb::JT, Lb::H2, Lb::H3); };
    if ((korean(a) && b == Lb::PO) || (a == Lb::PR && korean(b))) return BreakAfter::Never;
    if (letterA && letterB) return BreakAfter::Never;
    if (a == Lb::IS && letterB) return BreakAfter::Never;
    // Letters and digits against brackets, unless the brackets are East Asian wide.
    if ((in(a, Lb::AL, Lb::HL, Lb::NU) && u[i + 1].split == Lb::OP) ||
        (u[i].split == Lb::CP && in(b, Lb::AL, Lb::HL, Lb::NU))) {
        return BreakAfter::Never;
    }
    if (a == Lb::RI && b == Lb::RI && u[i].ri % 2 == 1) return BreakAfter::Never;
    if (in(u[i].split, Lb::EB, Lb::IDX) && b == Lb::EM) return BreakAfter::Never;
    return BreakAfter::May;
}

}  // namespace

std::vector<BreakAfter> breakOpportunities(std::u32string_view paragraph) {
    const std::vector<Unit> u = units(paragraph);
    std::vector<BreakAfter> out(paragraph.size(), BreakAfter::Never);
    for (std::size_t i = 0; i + 1 < paragraph.size(); ++i) {
        out[i] = between(u, i);
        if (out[i] == BreakAfter::May && neverStartsALine(paragraph[i + 1])) out[i] = BreakAfter::Never;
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
