// quorble-langnames: writes the browser build's table of native language names, by locale id, from the names the
// desktop build takes from ICU (nativeLanguageName), so that both show the same names; with --tags, the page's
// table of the BCP 47 tags of the shipped packs' languages.
#include <unicode/uloc.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace {

// Only the locale ids ICU knows as such: it maps every other one (an unknown region of a language) to a
// neighbour, which would only repeat names and grow the page.
bool knownLcid(std::uint32_t lcid) {
    UErrorCode status = U_ZERO_ERROR;
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    const std::int32_t length = uloc_getLocaleForLCID(lcid, locale, sizeof locale, &status);
    return U_SUCCESS(status) && length > 0 && length < std::int32_t(sizeof locale) && uloc_getLCID(locale) == lcid;
}

// A C++ UTF-16 literal of `name`: ASCII as it is, everything else as universal character names.
std::string literal(const std::u16string& name) {
    std::string out = "u\"";
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < name.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(name[++i]) - 0xDC00);
        }
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\' && c != '?') {
            out += char(c);
        } else {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\U%08X", unsigned(c));
            out += buffer;
        }
    }
    return out + "\"";
}

// The BCP 47 tag of a locale id ("de-DE" for 0x0407); empty when ICU knows none.
std::string tagOf(std::uint32_t lcid) {
    UErrorCode status = U_ZERO_ERROR;
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    char tag[ULOC_FULLNAME_CAPACITY] = {};
    const std::int32_t length = uloc_getLocaleForLCID(lcid, locale, sizeof locale, &status);
    if (U_FAILURE(status) || length <= 0 || length >= std::int32_t(sizeof locale)) return {};
    char base[ULOC_FULLNAME_CAPACITY] = {};
    uloc_getBaseName(locale, base, sizeof base, &status);  // no sort orders or other keywords
    const std::int32_t tagLength = uloc_toLanguageTag(base, tag, sizeof tag, true, &status);
    if (U_FAILURE(status) || tagLength <= 0 || tagLength >= std::int32_t(sizeof tag)) return {};
    return tag;
}

// --tags OUTPUT.h LCID...: each hexadecimal locale id (a pack's folder name) with its tag.
int writeTags(const char* path, int count, char** lcids) {
    std::string table;
    for (int i = 0; i < count; ++i) {
        const std::uint32_t lcid = std::uint32_t(std::strtoul(lcids[i], nullptr, 16));
        const std::string tag = tagOf(lcid);
        if (tag.empty()) {
            std::cerr << "quorble-langnames: ICU knows no language of locale id " << lcids[i] << '\n';
            return 1;
        }
        char id[16];
        std::snprintf(id, sizeof id, "0x%04X", unsigned(lcid));
        table += std::string("    {") + id + ", \"" + tag + "\"},\n";
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "// Written by quorble-langnames --tags from ICU's locale data: the language of each shipped pack as a\n"
           "// BCP 47 tag. Do not edit.\n#pragma once\n\n#include \"lang/language_choice.h\"\n\n"
           "constexpr PackLanguage ShippedPackLanguages[] = {\n"
        << table << "};\n";
    out.close();
    if (!out) {
        std::cerr << "quorble-langnames: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string_view(argv[1]) == "--tags") return writeTags(argv[2], argc - 3, argv + 3);
    if (argc != 2) {
        std::cerr << "usage: quorble-langnames OUTPUT.cpp\n       quorble-langnames --tags OUTPUT.h LCID...\n";
        return 2;
    }
    std::string table;
    int count = 0;
    for (std::uint32_t lcid = 1; lcid <= 0xFFFF; ++lcid) {
        std::u16string name;
        if (!knownLcid(lcid) || !plat::nativeLanguageName(lcid, name)) continue;
        char id[16];
        std::snprintf(id, sizeof id, "0x%04X", unsigned(lcid));
        table += std::string("    {") + id + ", " + literal(name) + "},\n";
        ++count;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << "// Written by quorble-langnames from ICU's locale data: the native name of each language by locale id,\n"
           "// as the desktop build shows it. Do not edit.\n"
           "#include <algorithm>\n#include <iterator>\n\n#include \"platform/files.h\"\n\nnamespace plat {\nnamespace {\n\n"
           "struct Name {\n    std::uint32_t lcid;\n    const char16_t* text;\n};\n\n"
           "constexpr Name Names[] = {\n"
        << table
        << "};\n\n}  // namespace\n\n"
           "bool nativeLanguageName(std::uint32_t lcid, std::u16string& out) {\n"
           "    const auto* at = std::lower_bound(std::begin(Names), std::end(Names), lcid,\n"
           "                                      [](const Name& n, std::uint32_t id) { return n.lcid < id; });\n"
           "    if (at == std::end(Names) || at->lcid != lcid) return false;\n"
           "    out = at->text;\n"
           "    return true;\n"
           "}\n\n}  // namespace plat\n";
    out.close();
    if (!out) {
        std::cerr << "quorble-langnames: cannot write " << argv[1] << '\n';
        return 1;
    }
    std::cerr << "quorble-langnames: " << count << " languages\n";
    return 0;
}
