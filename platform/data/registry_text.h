// The registry's contents in memory and their text file form (a ".reg"-like UTF-8 file).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace plat::reg {

struct Value {
    std::u16string name;  // as first written
    bool isDword = false;
    std::uint32_t dword = 0;
    std::u16string text;
};

struct Key {
    std::u16string path;  // as first written, components joined by single backslashes
    std::map<std::u16string, Value> values;  // by case-folded name
};

// Every key by its case-folded path; a key's parents are always present too.
using Store = std::map<std::u16string, Key>;

// "SOFTWARE\Brellix" from "\SOFTWARE\Brellix" or "SOFTWARE\Brellix"; nothing for an empty component,
// a control character, a lone surrogate or a component longer than 255 units. "" is the root key itself.
std::optional<std::u16string> normalKeyPath(std::u16string_view path);

// Adds the key and its parents; returns the key.
Key& addKey(Store& store, const std::u16string& normalPath);

std::string toText(const Store& store);
// Reads what it can: malformed lines (and the values under a malformed key line) are skipped.
Store fromText(std::string_view text);

}  // namespace plat::reg
