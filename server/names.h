// What the server takes as a player's name and key.
#pragma once

#include <string>
#include <string_view>

namespace server {

// As the game's tables take them: at most 31 UTF-16 units.
constexpr std::size_t MaxNameUnits = 31;
// A key is 22 to 128 characters of base64url (A-Z a-z 0-9 - _): 128 bits or more of the page's randomness.
constexpr std::size_t MinKeyLength = 22;
constexpr std::size_t MaxKeyLength = 128;

// Why `name` (UTF-8) is refused, or empty when it is taken: 1 to 31 UTF-16 units of valid UTF-8, not only white
// space, with no control character (C0, DEL, C1, line and paragraph separators) and no bidirectional control
// (embeddings, overrides, isolates, marks), which could make a name show as another one.
std::string nameProblem(std::string_view name);
// Why `key` is refused, or empty.
std::string keyProblem(std::string_view key);

}  // namespace server
