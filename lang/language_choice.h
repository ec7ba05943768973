// The language pack a new player gets: the first of the languages they prefer (a browser's list) that a shipped
// pack is written in, or the built-in English.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct PackLanguage {
    std::uint32_t lcid;
    std::string_view tag;  // its BCP 47 tag ("de-DE")
};

// Goes through `preferred` (BCP 47 tags, most wanted first): English keeps the built-in texts; a tag a pack has
// exactly, or else one of a pack's language ("pt" for "pt-BR", "de-AT" for "de-DE"), takes that pack. Case does not
// count. 0 for English, when nothing matches too.
std::uint32_t choosePack(std::span<const std::string> preferred, std::span<const PackLanguage> packs);
