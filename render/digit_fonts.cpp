// The three digit glyph sets: big digits of the level screen, small digits of the score panel, plus digits of popups.
#include <cstdio>

#include "game/game.h"
#include "render/glyphs.h"
#include "render/image_loader.h"
#include "render/score_bar.h"

namespace {

constexpr std::uint32_t ImageBigDigits = 159;
constexpr std::uint32_t BitmapSmallDigits = 131;
constexpr std::uint32_t BitmapPlusDigits = 141;

constexpr std::int32_t BigGlyphWidth = 19;
constexpr std::int32_t BigGlyphHeight = 25;
constexpr std::int32_t BigAdvance = 20;
constexpr std::int32_t GlyphWidth = 8;  // small and plus glyphs
constexpr std::int32_t Advance = 9;

// The numbers' text is formatted into a buffer of this many characters, the terminator included.
constexpr std::size_t TextBufferSize = 10;

// Draws text right-aligned in the box x .. x + width, one image-list glyph every 9 pixels.
void drawGlyphRow(const plat::ImageList* glyphs, GlyphSet set, plat::Dc* dc, std::int32_t x, std::int32_t y,
                  std::int32_t width, const std::string& text) {
    std::int32_t at = x + width - Advance * static_cast<std::int32_t>(text.size());
    for (const char c : text) {
        plat::drawImageListItem(glyphs, glyphIndex(set, c), dc, at, y);
        at += Advance;
    }
}

}  // namespace

std::string formatGlyphText(std::int32_t value, bool plus) {
    char buffer[TextBufferSize] = {};
    // snprintf cuts an over-long number at the buffer's end instead of writing past it.
    if (std::snprintf(buffer, sizeof buffer, plus ? "+%d" : "%d", value) < 0) {
        return {};
    }
    return buffer;
}

std::int32_t glyphIndex(GlyphSet set, char c) {
    if (c >= '1' && c <= '9') {
        return c - '1';
    }
    if (set == GlyphSet::Plus && c != '0') {
        return 10;
    }
    return 9;
}

DigitFonts::~DigitFonts() {
    if (hbmBigDigits != nullptr) {
        plat::deleteBitmap(hbmBigDigits);
    }
    if (smallDigits != nullptr) {
        plat::destroyImageList(smallDigits);
    }
    if (plusDigits != nullptr) {
        plat::destroyImageList(plusDigits);
    }
}

bool DigitFonts::load() {
    plat::Dc* screen = plat::getScreenDc();
    plat::Dc* reference = plat::createMemoryDc(screen);
    ImageLoader loader;
    loader.loadImage(reference, ImageBigDigits, plat::ResType::Image, appInstance);
    hbmBigDigits = loader.hbm;
    plat::deleteDc(reference);
    plat::releaseDc(nullptr, screen);
    if (hbmBigDigits == nullptr) {
        return false;
    }

    // Black is the transparent colour of both sets; the growth values only size the lists' reserve.
    smallDigits = plat::imageListFromBitmapResource(appInstance, BitmapSmallDigits, GlyphWidth, 10, 0);
    if (smallDigits == nullptr) {
        return false;
    }
    plusDigits = plat::imageListFromBitmapResource(appInstance, BitmapPlusDigits, GlyphWidth, 11, 0);
    return plusDigits != nullptr;
}

void DigitFonts::drawBig(plat::Dc* dc, std::int32_t x, std::int32_t y, std::int32_t value) const {
    const std::string text = formatGlyphText(value, false);
    plat::Dc* glyphs = plat::createMemoryDc(dc);
    plat::selectBitmap(glyphs, hbmBigDigits);
    std::int32_t at = x;
    for (const char c : text) {
        // Opaque copies 20 pixels apart: the column between two digits keeps what was under it.
        plat::bitBlt(dc, at, y, BigGlyphWidth, BigGlyphHeight, glyphs, glyphIndex(GlyphSet::Big, c) * BigGlyphWidth,
                     0);
        at += BigAdvance;
    }
    plat::deleteDc(glyphs);
}

void DigitFonts::drawSmall(plat::Dc* dc, std::int32_t x, std::int32_t y, std::int32_t width,
                           std::int32_t value) const {
    drawGlyphRow(smallDigits, GlyphSet::Small, dc, x, y, width, formatGlyphText(value, false));
}

void DigitFonts::drawPlus(plat::Dc* dc, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t value) const {
    drawGlyphRow(plusDigits, GlyphSet::Plus, dc, x, y, width, formatGlyphText(value, true));
}
