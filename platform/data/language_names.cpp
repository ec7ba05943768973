// The native names of the languages a pack may be written in, by locale id.
#include <algorithm>
#include <iterator>

#include "platform/files.h"

namespace plat {

namespace {

struct LanguageName {
    std::uint32_t lcid;
    const char16_t* name;
};

// Sorted by locale id.
constexpr LanguageName Names[] = {
    {0x0401, u"العربية"},
    {0x0403, u"Català"},
    {0x0404, u"中文(繁體)"},
    {0x0405, u"Čeština"},
    {0x0406, u"Dansk"},
    {0x0407, u"Deutsch"},
    {0x0408, u"Ελληνικά"},
    {0x0409, u"English"},
    {0x040A, u"Español"},
    {0x040B, u"Suomi"},
    {0x040C, u"Français"},
    {0x040D, u"עברית"},
    {0x040E, u"Magyar"},
    {0x0410, u"Italiano"},
    {0x0411, u"日本語"},
    {0x0412, u"한국어"},
    {0x0413, u"Nederlands"},
    {0x0414, u"Norsk (bokmål)"},
    {0x0415, u"Polski"},
    {0x0416, u"Português (Brasil)"},
    {0x0418, u"Română"},
    {0x0419, u"Русский"},
    {0x041A, u"Hrvatski"},
    {0x041B, u"Slovenčina"},
    {0x041D, u"Svenska"},
    {0x041E, u"ไทย"},
    {0x041F, u"Türkçe"},
    {0x0422, u"Українська"},
    {0x0424, u"Slovenščina"},
    {0x0804, u"中文(简体)"},
    {0x0807, u"Deutsch (Schweiz)"},
    {0x0809, u"English (United Kingdom)"},
    {0x080C, u"Français (Belgique)"},
    {0x0813, u"Nederlands (België)"},
    {0x0816, u"Português"},
    {0x0C07, u"Deutsch (Österreich)"},
    {0x0C0A, u"Español"},
    {0x0C0C, u"Français (Canada)"},
    {0x100C, u"Français (Suisse)"},
};
static_assert(std::is_sorted(std::begin(Names), std::end(Names),
                             [](const LanguageName& a, const LanguageName& b) { return a.lcid < b.lcid; }),
              "the lookup is a binary search");

}  // namespace

bool nativeLanguageName(std::uint32_t lcid, std::u16string& out) {
    const auto it = std::lower_bound(std::begin(Names), std::end(Names), lcid,
                                     [](const LanguageName& n, std::uint32_t id) { return n.lcid < id; });
    if (it == std::end(Names) || it->lcid != lcid) return false;
    out = it->name;
    return true;
}

}  // namespace plat
