// The desktop's font lookup: the installed fonts, as fontconfig matches them.
#include <fontconfig/fontconfig.h>

#include "platform/gfx/font_lookup.h"

#if defined(__SANITIZE_ADDRESS__)
// fontconfig's configuration parser keeps a few blocks that nothing points to once it has read the files; the
// leak checker of address-sanitizer builds is told that they are fontconfig's own.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif

namespace plat::gfx {
namespace {

// The best installed face for a fontconfig pattern (which this takes), and whether it has `codePoint` (0: not
// asked).
std::optional<FaceFile> matchFace(FcPattern* pattern, char32_t codePoint) {
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return std::nullopt;
    std::optional<FaceFile> face;
    FcChar8* file = nullptr;
    int index = 0;
    FcCharSet* chars = nullptr;
    const bool covers = codePoint == 0 || (FcPatternGetCharSet(match, FC_CHARSET, 0, &chars) == FcResultMatch &&
                                           FcCharSetHasChar(chars, FcChar32(codePoint)));
    if (covers && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
        face = FaceFile{reinterpret_cast<const char*>(file), index};
    }
    FcPatternDestroy(match);
    return face;
}

}  // namespace

bool startFontLookup() { return FcInit() == FcTrue; }

std::optional<FaceFile> lookupMainFace(bool bold) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans Condensed"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    return matchFace(pattern, 0);
}

std::optional<FaceFile> lookupFallbackFace(char32_t codePoint, bool bold) {
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* chars = FcCharSetCreate();
    FcCharSetAddChar(chars, FcChar32(codePoint));
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcCharSetDestroy(chars);
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    return matchFace(pattern, codePoint);
}

}  // namespace plat::gfx
