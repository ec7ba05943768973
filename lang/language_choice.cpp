// Matching a player's preferred languages against the packs' tags.
#include "lang/language_choice.h"

#include <algorithm>
#include <cctype>

namespace {

// The sizes must match first, because std::equal reads as many characters of b as a has. The cast
// keeps std::tolower defined for negative chars.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The primary language subtag: "pt" of "pt-BR".
std::string_view language(std::string_view tag) { return tag.substr(0, tag.find_first_of("-_")); }

}  // namespace

std::uint32_t choosePack(std::span<const std::string> preferred, std::span<const PackLanguage> packs) {
    for (const std::string& wanted : preferred) {
        // English stops the search at its place in the list: "en-GB" before "de" gives 0 even with
        // a German pack.
        if (sameText(language(wanted), "en")) return 0;
        const auto exact =
            std::find_if(packs.begin(), packs.end(), [&](const PackLanguage& p) { return sameText(p.tag, wanted); });
        if (exact != packs.end()) return exact->lcid;
        // Runs per preference, so a near match for an earlier language beats an exact one for a
        // later.
        const auto near = std::find_if(packs.begin(), packs.end(), [&](const PackLanguage& p) {
            return !language(wanted).empty() && sameText(language(p.tag), language(wanted));
        });
        if (near != packs.end()) return near->lcid;
    }
    return 0;
}
