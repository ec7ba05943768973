// Right-to-left text: the embedding level of every character of a paragraph, and the visual order of a line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace plat::gfx {

// The Unicode bidirectional algorithm's level of each code point of one paragraph: even levels run left to
// right, odd ones right to left. The paragraph's own direction is that of its first strong character (left
// to right when it has none), so a text without right-to-left characters is all level 0.
std::vector<std::uint8_t> bidiLevels(std::u32string_view paragraph);

// The order in which pieces of a line with these levels (in reading order) are shown from left to right:
// every run at or above each odd level is reversed, from the highest level down.
std::vector<std::size_t> visualOrder(std::span<const std::uint8_t> levels);

}  // namespace plat::gfx
