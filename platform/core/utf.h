// UTF-8 and UTF-16 conversion at the layer's edges (host paths, the script, the instance socket).
#pragma once

#include <string>
#include <string_view>

namespace plat::core {

// Malformed input becomes U+FFFD; nothing is dropped silently.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace plat::core
