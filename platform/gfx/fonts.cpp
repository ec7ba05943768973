// FreeType fonts: every face maps to DejaVu Sans Condensed; glyphs are rasterised once per font and kept.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/gfx.h"
#include "platform/gfx/font_internal.h"

namespace plat {

struct Font {
    FT_Face face = nullptr;
    gfx::FontMetrics metrics;
    std::unordered_map<char32_t, gfx::GlyphImage> glyphs;  // grows under the font lock, never shrinks
};

namespace {

constexpr std::int32_t SystemFontHeight = 12;
constexpr std::int32_t BoldWeight = 700;
constexpr std::int32_t MaxHeight = 1000;  // far beyond any screen; keeps the size arithmetic small

// FreeType's library and faces are not thread-safe: every call into it, and every change to a glyph cache,
// happens under this one lock.
struct FontSystem {
    std::mutex lock;
    FT_Library library = nullptr;
    std::map<std::string, std::vector<std::uint8_t>> files;  // font files read once, shared by their faces
    Font* systemFont = nullptr;
    bool systemFontTried = false;

    FontSystem() {
        if (FT_Init_FreeType(&library) != 0) library = nullptr;
    }
};

// Never destroyed: the other thread may still be drawing text while the process exits.
FontSystem& fontSystem() {
    static FontSystem& system = *new FontSystem;
    return system;
}

const std::vector<std::uint8_t>* fontFile(FontSystem& system, const std::string& path) {
    auto found = system.files.find(path);
    if (found == system.files.end()) {
        std::ifstream in(path, std::ios::binary);
        if (!in) return nullptr;
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (bytes.empty()) return nullptr;
        found = system.files.emplace(path, std::move(bytes)).first;
    }
    return &found->second;
}

// Opens a face whose character cell (ascender plus descender) is `height` pixels; a negative height asks
// for that many pixels per em instead, as font descriptions of the handheld allow. Call under the lock.
Font* openFont(FontSystem& system, std::int32_t height, bool bold) {
    if (!system.library) return nullptr;
    const std::string path =
        std::string(QUORBLE_FONT_DIR) + (bold ? "/DejaVuSansCondensed-Bold.ttf" : "/DejaVuSansCondensed.ttf");
    const auto* bytes = fontFile(system, path);
    if (!bytes) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(system.library, bytes->data(), FT_Long(bytes->size()), 0, &face) != 0) return nullptr;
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

gfx::GlyphImage rasterise(FT_Face face, char32_t codePoint) {
    gfx::GlyphImage glyph;
    if (codePoint < 0x20 || codePoint == 0x7F) return glyph;  // control characters take no room
    if (FT_Load_Char(face, codePoint, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0) return glyph;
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

void glyphsFor(const Font* font, std::u32string_view text, std::vector<const GlyphImage*>& out) {
    out.clear();
    static const GlyphImage nothing;
    Font* resolved = const_cast<Font*>(resolveFont(font));  // the cache grows behind a const handle
    if (!resolved) {
        out.assign(text.size(), &nothing);
        return;
    }
    FontSystem& system = fontSystem();
    std::lock_guard lock(system.lock);
    out.reserve(text.size());
    for (char32_t c : text) {
        auto found = resolved->glyphs.find(c);
        if (found == resolved->glyphs.end()) found = resolved->glyphs.emplace(c, rasterise(resolved->face, c)).first;
        out.push_back(&found->second);
    }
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
