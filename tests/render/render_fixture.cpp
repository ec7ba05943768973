// The render tests' drawing fixtures.
#include "render_fixture.h"

#include <string>

#include "board/board_text.h"

namespace render_test {

// Builds the surfaces and pictures that the drawing tests use: a canvas filled with Marker, on
// which changed pixels can be counted, and strips and glyphs whose pixel values encode their
// position. DrawingTest joins them to a Game, so a test can draw and then tell from a pixel which
// source column or row it came from.
Canvas::Canvas(std::int32_t width, std::int32_t height) {
    dc_ = plat::createMemoryDc(nullptr);
    bitmap_ = plat::createCompatibleBitmap(dc_, width, height);
    std::fill(bitmap_->pixels.begin(), bitmap_->pixels.end(), Marker);
    plat::selectBitmap(dc_, bitmap_);
}

Canvas::~Canvas() {
    // The context goes first, so the bitmap is no longer selected anywhere when it is deleted.
    plat::deleteDc(dc_);
    plat::deleteBitmap(bitmap_);
}

// The right and bottom edges are exclusive: {72, 96, 96, 120} covers 24 x 24 = 576 pixels.
std::int32_t Canvas::touched(const plat::Rect& r) const {
    std::int32_t count = 0;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) {
            count += at(x, y) != Marker ? 1 : 0;
        }
    }
    return count;
}

// An empty rectangle gives true, since no pixel differs.
bool Canvas::all(const plat::Rect& r, std::uint16_t value) const {
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        for (std::int32_t x = r.left; x < r.right; ++x) {
            if (at(x, y) != value) {
                return false;
            }
        }
    }
    return true;
}

void installSyntheticSprites(Game& game) {
    for (std::int32_t value = 0; value < 7; ++value) {
        BubbleSprite& sprite = game.sprites[value];
        sprite.hdcStrip = plat::createMemoryDc(nullptr);
        sprite.hbmStrip = plat::createCompatibleBitmap(sprite.hdcStrip, 24, 480);
        for (std::int32_t row = 0; row < 480; ++row) {
            std::fill_n(sprite.hbmStrip->row(row), 24, stripPixel(value, row));
        }
        plat::selectBitmap(sprite.hdcStrip, sprite.hbmStrip);
    }
}

namespace {

plat::ImageList* syntheticGlyphs(std::int32_t count) {
    plat::Bitmap strip(8 * count, 10);
    for (std::int32_t y = 0; y < 10; ++y) {
        for (std::int32_t x = 0; x < strip.width; ++x) {
            // Column 37 belongs to glyph 4, column 5, and holds 0x8045. All ten rows are alike.
            strip.row(y)[x] = glyphPixel(x / 8, x % 8);
        }
    }
    return plat::imageListFromBitmap(strip, 8, count, 0);
}

}  // namespace

SyntheticDigits::SyntheticDigits() {
    // Has to come before digitFonts(), which gives access to the object created here.
    theDigitFonts.emplace();
    DigitFonts& fonts = digitFonts();
    fonts.hbmBigDigits = plat::createCompatibleBitmap(nullptr, 190, 25);
    for (std::int32_t y = 0; y < 25; ++y) {
        for (std::int32_t x = 0; x < 190; ++x) {
            fonts.hbmBigDigits->row(y)[x] = bigDigitPixel(x);
        }
    }
    fonts.smallDigits = syntheticGlyphs(10);
    fonts.plusDigits = syntheticGlyphs(11);
}

SyntheticDigits::~SyntheticDigits() { theDigitFonts.reset(); }

void loadBoard(Game& game, std::string_view picture) {
    std::string error;
    // On a parse error this leaves only loadBoard, before the records are reset; the calling test
    // runs on.
    ASSERT_TRUE(parseBoard(picture, game.board, error)) << error;
    game.resetCellAnims();
}

// Members are built in declaration order, so the digit fonts exist before the game and are reset
// after it is destroyed.
DrawingTest::DrawingTest() : game(std::make_unique<Game>()) {
    installSyntheticSprites(*game);
    game->hbmBoard = plat::createCompatibleBitmap(nullptr, 240, 240);
    game->resetCellAnims();
}

DrawingTest::~DrawingTest() = default;

}  // namespace render_test
