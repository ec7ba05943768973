// Where the font files come from: fontconfig on the desktop (platform/host/desktop/font_lookup_fontconfig.cpp), a
// fixed table of files packed with the page in the browser (platform/host/browser/font_table.cpp). Called under the
// font lock only.
#pragma once

#include <optional>
#include <string>

namespace plat::gfx {

// A face inside a font file (a collection holds several).
struct FaceFile {
    std::string path;
    int index = 0;
    bool operator==(const FaceFile&) const = default;
};

// Once, before any lookup: false when no font can be found at all.
bool startFontLookup();
// DejaVu Sans Condensed, regular or bold.
std::optional<FaceFile> lookupMainFace(bool bold);
// The best sans-serif face that has `codePoint`, of the weight asked where there is one.
std::optional<FaceFile> lookupFallbackFace(char32_t codePoint, bool bold);

}  // namespace plat::gfx
