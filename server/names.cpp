// The rules for names and keys.
#include "server/names.h"

#include <cstdint>

namespace server {

namespace {

// The next code point of valid UTF-8 (no overlongs, no surrogates, at most U+10FFFF); false for anything else.
bool nextCodePoint(std::string_view s, std::size_t& at, char32_t& out) {
    // Unsigned, so that the comparisons and masks below work on bytes from 0x80 up. `at` must be
    // inside the string.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    const std::uint8_t b0 = byte(at);
    std::size_t length = 0;
    char32_t cp = 0;
    char32_t least = 0;
    if (b0 < 0x80) {
        out = b0;
        ++at;
        return true;
    } else if ((b0 & 0xE0) == 0xC0) {
        // `least` is the smallest code point that needs this length. The bytes C0 80 decode to 0,
        // below 0x80, and are refused as overlong.
        length = 2, cp = b0 & 0x1Fu, least = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0Fu, least = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07u, least = 0x10000;
    } else {
        return false;
    }
    // The sequence is cut off by the end of the string.
    if (at + length > s.size()) return false;
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t b = byte(at + i);
        if ((b & 0xC0) != 0x80) return false;
        // Each further byte adds six bits: C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        cp = (cp << 6) | (b & 0x3Fu);
    }
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // `out` and `at` change only on success.
    out = cp;
    at += length;
    return true;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029; }

bool isBidiControl(char32_t c) {
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// Counts the zero-width U+200B and U+FEFF as well, so a name made of them alone is refused as
// white space.
bool isSpace(char32_t c) {
    return c == 0x20 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string nameProblem(std::string_view name) {
    if (name.empty()) return "the name is empty";
    std::size_t units = 0;
    bool shows = false;
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        if (!nextCodePoint(name, at, c)) return "the name is not valid UTF-8";
        if (isControl(c)) return "the name holds a control character";
        if (isBidiControl(c)) return "the name holds a character that changes the direction of text";
        // Beyond U+FFFF a character takes a surrogate pair in UTF-16: 15 such characters and one
        // letter make 31 units and fit, 16 make 32 and do not.
        units += c >= 0x10000 ? 2 : 1;
        shows = shows || !isSpace(c);
    }
    if (units > MaxNameUnits) return "the name is longer than 31 characters";
    if (!shows) return "the name is only white space";
    return {};
}

std::string keyProblem(std::string_view key) {
    // Counts bytes, which equal characters here because the loop below lets only ASCII through.
    if (key.size() < MinKeyLength || key.size() > MaxKeyLength) {
        return "the player key must be 22 to 128 characters long";
    }
    for (const char c : key) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                        c == '_';
        if (!ok) return "the player key holds a character other than A-Z, a-z, 0-9, '-' and '_'";
    }
    return {};
}

}  // namespace server
