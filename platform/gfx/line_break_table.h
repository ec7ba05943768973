// The line-breaking classes of the Unicode rules, as the breaker resolves them, and every code point's class.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::gfx {

// The Unicode classes with those the rules leave to the implementation already resolved (AI, SG, XX, SA and CJ
// never occur), and three split off: OPW and CPW are East Asian wide brackets, which letters and digits may
// break against; IDX is an unassigned pictographic code point, which an emoji modifier sticks to.
enum class Lb : std::uint8_t {
    AL, BK, CR, LF, NL, SP, ZW, ZWJ, CM, WJ, GL, BA, HY, NS, BB, B2, CB,
    OP, OPW, CL, CP, CPW, QU, EX, IS, SY, IN, PR, PO, NU, HL, ID, IDX, EB,
    EM, H2, H3, JL, JV, JT, RI,
};

struct LineBreakRange {
    char32_t first;
    char32_t last;
    Lb cls;
};

// Sorted, disjoint; a code point in none of them is AL (as are surrogates and values above U+10FFFF).
extern const LineBreakRange LineBreakRanges[];
extern const std::size_t LineBreakRangeCount;

Lb lineBreakClass(char32_t c);

}  // namespace plat::gfx
