// The score bar below the board and the three digit glyph sets.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/gfx.h"

// Progress towards the level's target, and the total score in the panel at its right end.
class ScoreBar {
public:
    ScoreBar() = default;
    ScoreBar(const ScoreBar&) = delete;
    ScoreBar& operator=(const ScoreBar&) = delete;
    virtual ~ScoreBar();

    plat::Bitmap* hbmFull = nullptr;
    plat::Bitmap* hbmEmpty = nullptr;
    std::int32_t target = 0;
    std::int32_t barPoints = 0;
    std::int32_t shownTotal = 0;

    // Decodes both bar pictures; true when both exist.
    bool load();
    // Draws the whole 240 x 28 bar at y 240 of dc.
    void draw(plat::Dc* dc) const;

    // The setters only store (defined with the game's progression, game/progression.cpp).
    void setTarget(std::int32_t n);
    void setBarPoints(std::int32_t n);
    void addPoints(std::int32_t n);
    void setShownTotal(std::int32_t n);
};

// Width in pixels of the filled part of the bar: 4 columns always, 183 more at the target, at most 240.
std::int32_t scoreBarFill(std::int32_t target, std::int32_t barPoints);

// The big (level screen), small (score panel) and plus (popups) digit glyphs.
class DigitFonts {
public:
    DigitFonts() = default;
    DigitFonts(const DigitFonts&) = delete;
    DigitFonts& operator=(const DigitFonts&) = delete;
    virtual ~DigitFonts();

    plat::Bitmap* hbmBigDigits = nullptr;
    plat::ImageList* smallDigits = nullptr;
    plat::ImageList* plusDigits = nullptr;

    // Loads the three glyph sets; true when all three exist.
    bool load();
    // `value` in big digits, left-aligned at (x, y).
    void drawBig(plat::Dc* dc, std::int32_t x, std::int32_t y, std::int32_t value) const;
    // `value` in small digits, right-aligned in the box x .. x + width.
    void drawSmall(plat::Dc* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t value) const;
    // "+value" in plus digits, right-aligned in the box x .. x + width.
    void drawPlus(plat::Dc* dc, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t value) const;
};

// The one program-wide DigitFonts. The program's entry constructs it before the Game and destroys it
// after the Game (shell/main.cpp); tests emplace their own.
inline std::optional<DigitFonts> theDigitFonts;
inline DigitFonts& digitFonts() { return *theDigitFonts; }
