// SHA-256 (FIPS 180-4), for the players' keys: the server keeps only their hash.
#pragma once

#include <string>
#include <string_view>

namespace server {

// The hash of `data` as 64 lowercase hex digits.
std::string sha256Hex(std::string_view data);

}  // namespace server
