// The native names of the languages a pack may be written in, by locale id, from ICU's locale data.
#include <unicode/udisplaycontext.h>
#include <unicode/uldnames.h>
#include <unicode/uloc.h>

#include <cstring>

#include "platform/files.h"

namespace plat {

namespace {

constexpr std::int32_t MaxNameUnits = 64;  // what the handheld's locale service hands out at most

// Languages written to more than one national standard, whose spelling differs from country to country: their
// name always says which one, even for the country the language implies ("Português (Brasil)").
bool namesEveryRegion(const char* base) {
    char language[ULOC_LANG_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    uloc_getLanguage(base, language, sizeof language, &status);
    return U_SUCCESS(status) && std::strcmp(language, "pt") == 0;
}

}  // namespace

bool nativeLanguageName(std::uint32_t lcid, std::u16string& out) {
    if (lcid == 0 || lcid > 0xFFFF) return false;  // a locale id is a 16-bit number; 0 is no language
    UErrorCode status = U_ZERO_ERROR;
    char locale[ULOC_FULLNAME_CAPACITY] = {};
    const std::int32_t length = uloc_getLocaleForLCID(lcid, locale, sizeof locale, &status);
    if (U_FAILURE(status) || length <= 0 || length >= std::int32_t(sizeof locale)) return false;
    // The language alone, with the region (or script) only where it is not the one the language implies:
    // "Deutsch" for German in Germany, "Español" for Spain. Sort orders and the like are no part of a
    // language's name.
    char base[ULOC_FULLNAME_CAPACITY] = {};
    char shortest[ULOC_FULLNAME_CAPACITY] = {};
    uloc_getBaseName(locale, base, sizeof base, &status);
    if (U_FAILURE(status) || base[0] == '\0' || std::strcmp(base, "root") == 0) return false;
    if (!namesEveryRegion(base)) uloc_minimizeSubtags(base, shortest, sizeof shortest, &status);
    if (U_FAILURE(status) || shortest[0] == '\0') {
        status = U_ZERO_ERROR;
        std::strcpy(shortest, base);
    }
    // Named in itself, and capitalised as that language begins a line: a menu item stands alone.
    UDisplayContext contexts[] = {UDISPCTX_CAPITALIZATION_FOR_BEGINNING_OF_SENTENCE, UDISPCTX_NO_SUBSTITUTE};
    ULocaleDisplayNames* names = uldn_openForContext(shortest, contexts, 2, &status);
    UChar name[MaxNameUnits] = {};
    std::int32_t units = 0;
    if (U_SUCCESS(status)) units = uldn_localeDisplayName(names, shortest, name, MaxNameUnits, &status);
    uldn_close(names);
    if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || units <= 0 || units >= MaxNameUnits)
        return false;
    out.assign(reinterpret_cast<const char16_t*>(name), std::size_t(units));
    return true;
}

}  // namespace plat
