// Windows BMP files into device-independent bitmaps (the file without its 14-byte file header).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace rc {

// The DIB: the info header, colour masks and palette, then the pixels. When the file leaves a gap
// before its pixels, the gap is closed so that the pixels follow the palette, as a DIB reader expects.
bool bmpToDib(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& dib, std::string& error);

}  // namespace rc
