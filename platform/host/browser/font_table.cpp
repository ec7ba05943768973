// The browser's font lookup: the font files packed with the page, and for each character DejaVu Sans Condensed
// lacks the file the desktop's fontconfig chose for it, from the table web/fonts.py wrote at build time.
#include <algorithm>
#include <iterator>

#include "platform/gfx/font_lookup.h"
#include "platform/host/browser/font_table_data.h"

namespace plat::gfx {

bool startFontLookup() { return true; }

std::optional<FaceFile> lookupMainFace(bool bold) { return FaceFile{web::FontFiles[web::MainFont[bold ? 1 : 0]], 0}; }

std::optional<FaceFile> lookupFallbackFace(char32_t codePoint, bool bold) {
    const auto* found = std::find_if(std::begin(web::FallbackFonts), std::end(web::FallbackFonts),
                                     [&](const web::FallbackFont& f) { return f.codePoint == codePoint && f.bold == bold; });
    if (found == std::end(web::FallbackFonts) || found->codePoint == 0) return std::nullopt;
    return FaceFile{web::FontFiles[found->file], 0};
}

}  // namespace plat::gfx
