// Drawing fixtures: a marked canvas, and synthetic strips and glyphs whose pixels name where they came from.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/gfx.h"

namespace render_test {

// Pixels no drawing of the tests ever produces: a canvas starts with it, so untouched pixels show.
constexpr std::uint16_t Marker = 0x1234;

// A memory context with its own bitmap, filled with Marker.
class Canvas {
public:
    Canvas(std::int32_t width, std::int32_t height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    plat::Dc* dc() const { return dc_; }
    plat::Bitmap& bitmap() const { return *bitmap_; }
    std::uint16_t at(std::int32_t x, std::int32_t y) const { return bitmap_->row(y)[x]; }
    // Pixels in the rectangle that no longer hold Marker.
    std::int32_t touched(const plat::Rect& r) const;
    // True when every pixel of the rectangle equals value.
    bool all(const plat::Rect& r, std::uint16_t value) const;

private:
    plat::Bitmap* bitmap_ = nullptr;
    plat::Dc* dc_ = nullptr;
};

// Pixel of a synthetic strip of cell value v at strip row `row` (any column): names the value and the row.
constexpr std::uint16_t stripPixel(std::int32_t value, std::int32_t row) {
    return static_cast<std::uint16_t>(((value + 1) << 12) | (row + 1));
}
// Pixel of a synthetic small or plus glyph g at glyph column c (never black, never Marker).
constexpr std::uint16_t glyphPixel(std::int32_t glyph, std::int32_t column) {
    return static_cast<std::uint16_t>(0x8000 | (glyph << 4) | column);
}
// Pixel of the synthetic big-digit picture at column c.
constexpr std::uint16_t bigDigitPixel(std::int32_t column) { return static_cast<std::uint16_t>(0x4000 | column); }

// Gives every sprite of the game a synthetic strip of stripPixel values.
void installSyntheticSprites(Game& game);
// Emplaces the program-wide DigitFonts with synthetic glyphs; resets it when destroyed.
class SyntheticDigits {
public:
    SyntheticDigits();
    ~SyntheticDigits();
    SyntheticDigits(const SyntheticDigits&) = delete;
    SyntheticDigits& operator=(const SyntheticDigits&) = delete;
};

// Loads a board picture and puts every cell record at rest in its home square.
void loadBoard(Game& game, std::string_view picture);

// A game with synthetic sprites and digits and a black 240 x 240 board surface, drawing on a canvas.
class DrawingTest : public ::testing::Test {
protected:
    DrawingTest();
    ~DrawingTest() override;

    SyntheticDigits digits;
    std::unique_ptr<Game> game;
    Canvas canvas{240, 268};
};

}  // namespace render_test
