// Right-to-left text through FriBidi: levels per paragraph, and the line's visual order from them.
#include "platform/gfx/bidi.h"

#include <fribidi.h>

#include <algorithm>
#include <limits>
#include <numeric>

namespace plat::gfx {

// Gives each character an embedding level through FriBidi, then orders the pieces of a line from
// such levels alone. The levels start as zeros, and that left-to-right result is returned when no
// character needs the algorithm, the text is too long for FriBidi's index type, or FriBidi reports
// failure.
std::vector<std::uint8_t> bidiLevels(std::u32string_view paragraph) {
    std::vector<std::uint8_t> levels(paragraph.size(), 0);
    const bool anyRightToLeft = std::any_of(paragraph.begin(), paragraph.end(), [](char32_t c) {
        const FriBidiCharType type = fribidi_get_bidi_type(FriBidiChar(c));
        return FRIBIDI_IS_RTL(type) || FRIBIDI_IS_ARABIC(type) || FRIBIDI_IS_EXPLICIT(type) || FRIBIDI_IS_ISOLATE(type);
    });
    if (!anyRightToLeft || paragraph.size() > std::size_t(std::numeric_limits<FriBidiStrIndex>::max())) return levels;
    const auto length = FriBidiStrIndex(paragraph.size());
    const auto* text = reinterpret_cast<const FriBidiChar*>(paragraph.data());
    std::vector<FriBidiCharType> types(paragraph.size());
    std::vector<FriBidiBracketType> brackets(paragraph.size());
    std::vector<FriBidiLevel> found(paragraph.size());
    fribidi_get_bidi_types(text, length, types.data());
    fribidi_get_bracket_types(text, length, types.data(), brackets.data());
    // Neutral here lets FriBidi take the direction from the first strong character.
    FriBidiParType direction = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction, found.data()) == 0)
        return levels;
    std::transform(found.begin(), found.end(), levels.begin(), [](FriBidiLevel l) { return std::uint8_t(l); });
    return levels;
}

std::vector<std::size_t> visualOrder(std::span<const std::uint8_t> levels) {
    std::vector<std::size_t> order(levels.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    if (levels.empty()) return order;
    const auto [lowest, highest] = std::minmax_element(levels.begin(), levels.end());
    // Reversal stops at the lowest odd level: lowest 0 or 1 gives 1, lowest 2 gives 3, so a line
    // wholly at level 2 stays in order.
    const int lowestOdd = *lowest | 1;
    for (int level = *highest; level >= lowestOdd; --level) {
        for (std::size_t i = 0; i < order.size();) {
            // Levels are looked up through `order`, as earlier passes have moved pieces. Levels 0
            // 1 1 2 2 0 give 0 1 2 4 3 5 after level 2, then 0 3 4 2 1 5 after level 1.
            if (levels[order[i]] < level) {
                ++i;
                continue;
            }
            std::size_t end = i;
            while (end < order.size() && levels[order[end]] >= level) ++end;
            std::reverse(order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(end));
            i = end;
        }
    }
    return order;
}

}  // namespace plat::gfx
