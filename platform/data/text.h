// UTF-8 / UTF-16 conversion and the simple case folding that device names (keys, files) compare by.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace plat::text {

// Strict conversions: nothing for malformed input (bad UTF-8, lone surrogates), so callers can refuse it.
std::optional<std::u16string> utf8ToUtf16(std::string_view in);
std::optional<std::string> utf16ToUtf8(std::u16string_view in);

// Lower-case form of one unit for ASCII, Latin-1, Greek and Cyrillic: enough for the languages we ship.
char16_t foldCase(char16_t c);
std::u16string folded(std::u16string_view in);
bool equalsIgnoreCase(std::u16string_view a, std::u16string_view b);

// `*` matches any run of units, `?` exactly one; letters compare without case.
bool wildcardMatch(std::u16string_view pattern, std::u16string_view name);

}  // namespace plat::text
