// UTF-8 and UTF-16 conversion.
#include "platform/core/utf.h"

#include <cstdint>

namespace plat::core {

// Converts text between UTF-8 and UTF-16 one code point at a time, with no shared state. Malformed
// input does not stop either direction: each bad byte or unpaired surrogate becomes U+FFFD and
// decoding resumes right after it. Such text therefore does not survive a round trip.
std::u16string utf8ToUtf16(std::string_view s) {
    std::u16string out;
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = std::uint8_t(s[i]);
        // These defaults stand for a byte that cannot start a sequence, such as a stray 0x80.
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > s.size()) {
                len = 1;
            } else {
                // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
                // 4. E2 82 AC gives 2, then 0x82, then 0x20AC.
                std::uint32_t v = b & (0x7Fu >> len);
                bool ok = true;
                for (std::size_t j = 1; j < len; ++j) {
                    const auto c = std::uint8_t(s[i + j]);
                    if ((c & 0xC0) != 0x80) ok = false;
                    v = (v << 6) | (c & 0x3Fu);
                }
                // Smallest value that needs each length, indexed by length. It rejects overlong
                // forms: C0 80 decodes to 0, below 0x80.
                static constexpr std::uint32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
                if (!ok || v < minimum[len] || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
                    // Only the lead byte is given up, so E2 41 42 still yields A and B after one
                    // U+FFFD.
                    len = 1;
                } else {
                    cp = v;
                }
            }
        }
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        std::uint32_t cp = s[i];
        // The length test comes before the look at the next unit, so a high surrogate at the very
        // end counts as unpaired.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (std::uint32_t(s[i + 1]) - 0xDC00);
            // The low half is already used; without this step it would be read again as unpaired.
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(char(cp));
        } else if (cp < 0x800) {
            out.push_back(char(0xC0 | (cp >> 6)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(char(0xE0 | (cp >> 12)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (cp >> 18)));
            out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(char(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace plat::core
