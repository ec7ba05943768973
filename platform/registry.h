// The device registry: keys and values under the local-machine root, kept in a text file in the device root.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

struct RegKey;

// Key paths use backslashes; a leading backslash is allowed and means the same key.
bool regCreateKey(std::u16string_view path, RegKey** out);  // creates or opens
bool regOpenKey(std::u16string_view path, RegKey** out);    // false when missing
void regCloseKey(RegKey* key);
// False when the value is missing or of another type. `maxBytes` bounds the text read, its zero included.
bool regQueryDword(RegKey* key, std::u16string_view name, std::uint32_t& out);
bool regQueryString(RegKey* key, std::u16string_view name, std::u16string& out, std::uint32_t maxBytes);
bool regSetDword(RegKey* key, std::u16string_view name, std::uint32_t value);
bool regSetString(RegKey* key, std::u16string_view name, std::u16string_view value);
bool regDeleteValue(RegKey* key, std::u16string_view name);
// Deletes a key with its values and every key below it; false when it is missing or is the root key.
bool regDeleteKey(std::u16string_view path);

}  // namespace plat
