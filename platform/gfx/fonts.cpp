// FreeType fonts: every face maps to DejaVu Sans Condensed, found through the font lookup (font_lookup.h); a
// character that face lacks is taken from another font it names. Glyphs are rasterised once per font and kept.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/gfx.h"
#include "platform/gfx/font_file.h"
#include "platform/gfx/font_internal.h"
#include "platform/gfx/font_lookup.h"

namespace plat {

struct Font {
    FT_Face face = nullptr;
    bool bold = false;
    FT_UInt pixelsPerEm = 0;
    gfx::FontMetrics metrics;
    std::map<std::pair<FT_Face, FT_UInt>, gfx::GlyphImage> glyphs;  // by face and glyph; grows under the font lock
    std::map<std::size_t, FT_Face> fallbackFaces;           // by fallback file, opened at this font's size
};

namespace {

constexpr std::int32_t SystemFontHeight = 12;
constexpr std::int32_t BoldWeight = 700;
constexpr std::int32_t MaxHeight = 1000;  // far beyond any screen; keeps the size arithmetic small

constexpr std::size_t NoFallback = std::size_t(-1);

using gfx::FaceFile;

// FreeType's library and faces are not thread-safe: every call into it and into the lookup, and every change
// to a glyph cache, happens under this one lock.
struct FontSystem {
    std::mutex lock;
    FT_Library library = nullptr;
    bool lookupReady = false;
    std::map<std::string, std::vector<std::uint8_t>> files;  // font files read once, shared by their faces
    std::optional<FaceFile> mainFaces[2];                     // regular, bold; looked up once
    bool mainFacesLooked[2] = {false, false};
    std::vector<FaceFile> fallbackFiles;                      // every other font a character was taken from
    std::unordered_map<char32_t, std::size_t> fallbackOf;     // per character: which of them, or NoFallback
    Font* systemFont = nullptr;
    bool systemFontTried = false;

    FontSystem() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
        lookupReady = gfx::startFontLookup();
    }
};

// Never destroyed: the other thread may still be drawing text while the process exits.
FontSystem& fontSystem() {
    static FontSystem& system = *new FontSystem;
    return system;
}

// The bytes of a font file, read once; null when it cannot be used (kept as empty, so it is tried once).
const std::vector<std::uint8_t>* fontFile(FontSystem& system, const std::string& path) {
    auto found = system.files.find(path);
    if (found == system.files.end()) found = system.files.emplace(path, gfx::readFontFile(path)).first;
    return found->second.empty() ? nullptr : &found->second;
}

// DejaVu Sans Condensed, the face every font name stands for, as the lookup finds it. Call under the lock.
const std::optional<FaceFile>& mainFace(FontSystem& system, bool bold) {
    const int which = bold ? 1 : 0;
    if (!system.mainFacesLooked[which] && system.lookupReady) {
        system.mainFacesLooked[which] = true;
        system.mainFaces[which] = gfx::lookupMainFace(bold);
    }
    return system.mainFaces[which];
}

FT_Face openFace(FontSystem& system, const FaceFile& file) {
    const auto* bytes = fontFile(system, file.path);
    if (!bytes) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(system.library, bytes->data(), FT_Long(bytes->size()), file.index, &face) != 0) return nullptr;
    return face;
}

// Opens a face whose character cell (ascender plus descender) is `height` pixels; a negative height asks
// for that many pixels per em instead, as font descriptions of the handheld allow. Call under the lock.
Font* openFont(FontSystem& system, std::int32_t height, bool bold) {
    if (!system.library) return nullptr;
    const std::optional<FaceFile>& file = mainFace(system, bold);
    if (!file) return nullptr;
    FT_Face face = openFace(system, *file);
    if (!face) return nullptr;
    const double ascender = face->ascender, span = double(face->ascender) - double(face->descender);
    const double unitsPerEm = face->units_per_EM > 0 ? face->units_per_EM : span;
    if (span <= 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    const std::int32_t cell = height < 0 ? std::max(1, std::int32_t(std::lround(-height * span / unitsPerEm))) : height;
    const auto pixelsPerEm = FT_UInt(std::max(1L, std::lround(cell * unitsPerEm / span)));
    if (FT_Set_Pixel_Sizes(face, 0, pixelsPerEm) != 0) {
        FT_Done_Face(face);
        return nullptr;
    }
    auto* font = new Font;
    font->face = face;
    font->bold = bold;
    font->pixelsPerEm = pixelsPerEm;
    font->metrics.height = cell;
    font->metrics.ascent = std::clamp(std::int32_t(std::lround(cell * ascender / span)), 1, cell);
    return font;
}

Font* systemFont(FontSystem& system) {
    if (!system.systemFontTried) {
        system.systemFontTried = true;
        system.systemFont = openFont(system, SystemFontHeight, false);
    }
    return system.systemFont;
}

// Fallback file `which` opened at `font`'s size, kept with the font; null when it cannot be opened.
FT_Face fallbackFace(FontSystem& system, Font& font, std::size_t which) {
    if (const auto open = font.fallbackFaces.find(which); open != font.fallbackFaces.end()) return open->second;
    FT_Face face = openFace(system, system.fallbackFiles[which]);
    if (face && FT_Set_Pixel_Sizes(face, 0, font.pixelsPerEm) != 0) {
        FT_Done_Face(face);
        face = nullptr;
    }
    font.fallbackFaces.emplace(which, face);
    return face;
}

// Another installed font that has `codePoint`: one already taken for an earlier character when it has it
// too, else the lookup's best sans-serif match. Remembered per character, so the lookup is asked once for
// each. Call under the lock.
std::size_t fallbackFor(FontSystem& system, Font& font, char32_t codePoint) {
    if (const auto known = system.fallbackOf.find(codePoint); known != system.fallbackOf.end()) return known->second;
    std::size_t which = NoFallback;
    for (std::size_t i = 0; i < system.fallbackFiles.size() && which == NoFallback; ++i) {
        FT_Face face = fallbackFace(system, font, i);
        if (face && FT_Get_Char_Index(face, codePoint) != 0) which = i;
    }
    if (which == NoFallback && system.lookupReady) {
        if (auto file = gfx::lookupFallbackFace(codePoint, font.bold)) {
            const auto at = std::find(system.fallbackFiles.begin(), system.fallbackFiles.end(), *file);
            which = std::size_t(at - system.fallbackFiles.begin());
            if (at == system.fallbackFiles.end()) system.fallbackFiles.push_back(std::move(*file));
        }
    }
    system.fallbackOf.emplace(codePoint, which);
    return which;
}

// The face of `font`'s size that draws `codePoint`: its own, else a fallback; null when no font has it.
FT_Face faceFor(FontSystem& system, Font& font, char32_t codePoint) {
    if (FT_Get_Char_Index(font.face, codePoint) != 0) return font.face;
    const std::size_t which = fallbackFor(system, font, codePoint);
    if (which == NoFallback) return nullptr;
    FT_Face face = fallbackFace(system, font, which);
    return face && FT_Get_Char_Index(face, codePoint) != 0 ? face : nullptr;
}

gfx::GlyphImage rasterise(Font& font, FT_Face face, FT_UInt index) {
    gfx::GlyphImage glyph;
    // A fallback face without a bold weight is made bold, so that a bold line stays bold throughout.
    const bool embolden = face != font.face && font.bold && !(face->style_flags & FT_STYLE_FLAG_BOLD);
    if (FT_Load_Glyph(face, index, embolden ? FT_LOAD_TARGET_LIGHT : (FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) != 0)
        return glyph;
    if (embolden) {
        FT_GlyphSlot_Embolden(face->glyph);
        if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_LIGHT) != 0) return glyph;
    }
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = std::int32_t((slot->advance.x + 32) >> 6);
    const FT_Bitmap& map = slot->bitmap;
    if (map.width == 0 || map.rows == 0 || map.buffer == nullptr || map.pitch <= 0) return glyph;
    const bool mono = map.pixel_mode == FT_PIXEL_MODE_MONO;
    if (!mono && map.pixel_mode != FT_PIXEL_MODE_GRAY) return glyph;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = std::int32_t(map.width);
    glyph.height = std::int32_t(map.rows);
    glyph.coverage.resize(std::size_t(map.width) * map.rows);
    const std::int32_t levels = map.num_grays > 1 ? map.num_grays - 1 : 255;
    for (unsigned y = 0; y < map.rows; ++y) {
        const unsigned char* row = map.buffer + std::ptrdiff_t(y) * map.pitch;
        for (unsigned x = 0; x < map.width; ++x) {
            const std::int32_t value = mono ? ((row[x / 8] >> (7 - x % 8)) & 1) * 255 : row[x] * 255 / levels;
            glyph.coverage[std::size_t(y) * map.width + x] = std::uint8_t(std::min(value, 255));
        }
    }
    return glyph;
}

}  // namespace

namespace gfx {

const Font* resolveFont(const Font* font) {
    if (font) return font;
    FontSystem& system = fontSystem();
    std::lock_guard lock(system.lock);
    return systemFont(system);
}

FontMetrics metricsOf(const Font* font) {
    const Font* resolved = resolveFont(font);
    return resolved ? resolved->metrics : FontMetrics{};
}

std::unique_lock<std::mutex> lockFonts() { return std::unique_lock(fontSystem().lock); }

FT_Face faceDrawing(Font& font, char32_t codePoint) {
    // A character no installed font has is drawn as the main face's empty box.
    FT_Face face = faceFor(fontSystem(), font, codePoint);
    return face ? face : font.face;
}

const GlyphImage& glyphImage(Font& font, FT_Face face, unsigned index) {
    auto found = font.glyphs.find({face, index});
    if (found == font.glyphs.end()) {
        found = font.glyphs.emplace(std::pair(face, index), rasterise(font, face, index)).first;
    }
    return found->second;
}

std::u32string toCodePoints(std::u16string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            out.push_back(0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out.push_back(0xFFFD);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

}  // namespace gfx

Font* createFont(const FontDesc& desc) {
    FontSystem& system = fontSystem();
    std::lock_guard lock(system.lock);
    // The face name is not consulted: "Tahoma", "System" and any other face come out as DejaVu Sans Condensed.
    const std::int32_t height = desc.height == 0 ? SystemFontHeight : std::clamp(desc.height, -MaxHeight, MaxHeight);
    return openFont(system, height, desc.weight >= BoldWeight);
}

Font* selectFont(Dc* dc, Font* font) {
    if (!dc) return nullptr;
    Font* previous = dc->font;
    dc->font = font;
    return previous;
}

void deleteFont(Font* font) {
    if (!font) return;
    FontSystem& system = fontSystem();
    std::lock_guard lock(system.lock);
    if (font == system.systemFont) return;  // the stock font outlives every caller
    for (const auto& [file, face] : font->fallbackFaces) {
        if (face) FT_Done_Face(face);
    }
    FT_Done_Face(font->face);
    delete font;
}

Colour setTextColour(Dc* dc, Colour colour) {
    if (!dc) return 0;
    return std::exchange(dc->textColour, colour);
}

Colour setBkColour(Dc* dc, Colour colour) {
    if (!dc) return 0;
    return std::exchange(dc->bkColour, colour);
}

BkMode setBkMode(Dc* dc, BkMode mode) {
    if (!dc) return BkMode::Opaque;
    return std::exchange(dc->bkMode, mode);
}

}  // namespace plat
