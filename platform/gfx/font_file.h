// Reading a font file that fontconfig names, with the care a device file gets: whatever the font cache
// says, what stands at the path now may be a FIFO, a folder, a device or a file too large to be a font.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat::gfx {

// Fonts run to a few megabytes; a collection of the largest scripts to a few tens.
constexpr std::uintmax_t MaxFontFileBytes = 64u << 20;

// The whole file when it is a readable regular file of 1 to MaxFontFileBytes bytes; empty otherwise, after
// telling once on standard error why. Never blocks and never throws.
std::vector<std::uint8_t> readFontFile(const std::string& path) noexcept;

}  // namespace plat::gfx
