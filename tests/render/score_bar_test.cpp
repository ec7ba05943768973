// The score bar's fill and panel, and the digit glyphs: mapping, bounded text and placement.
#include <gtest/gtest.h>

#include "render/glyphs.h"
#include "render/score_bar.h"
#include "render_fixture.h"

namespace render_test {
namespace {

// Checks the score bar from the arithmetic to the pixels: the fill width, the bar and its panel
// with the total, then the glyph mapping, text cutting and placement that number drawing relies
// on. Synthetic pictures carry their column number in each pixel, so a check names both the
// picture and the column that must show. Drawing a number goes through the program-wide digit
// fonts, so a SyntheticDigits object has to be alive during each draw.
struct FillCase {
    std::int32_t target;
    std::int32_t points;
    std::int32_t fill;
};

class BarFill : public ::testing::TestWithParam<FillCase> {};

// The fill is 4 + 183 x points / target, rounded down and cut at 240: 100 of 200 gives 4 + 91 =
// 95, and 799 of 800 gives 4 + 182 = 186, one short of a full 187.
TEST_P(BarFill, FourColumnsPlusTheShareOf183) {
    EXPECT_EQ(scoreBarFill(GetParam().target, GetParam().points), GetParam().fill);
}

INSTANTIATE_TEST_SUITE_P(Cases, BarFill,
                         ::testing::Values(FillCase{200, 0, 4}, FillCase{200, 100, 95}, FillCase{200, 200, 187},
                                           FillCase{200, 300, 240},  // 278, cut at the bar's width
                                           FillCase{0, 150, 0},      // no target: the empty picture only
                                           FillCase{800, 799, 186},
                                           FillCase{400, 2000000000, 240}));  // no overflow on a huge score

// Columns stay below 240 and so fit under the leading digit: the two pictures share no value with
// each other or with Marker.
std::uint16_t fullPixel(std::int32_t column) { return static_cast<std::uint16_t>(0x2000 | column); }
std::uint16_t emptyPixel(std::int32_t column) { return static_cast<std::uint16_t>(0x3000 | column); }

class ScoreBarDraw : public ::testing::Test {
protected:
    // The bitmaps are set directly, without load(), so no resource module is needed.
    ScoreBarDraw() {
        bar.hbmFull = plat::createCompatibleBitmap(nullptr, 240, 28);
        bar.hbmEmpty = plat::createCompatibleBitmap(nullptr, 240, 28);
        for (std::int32_t y = 0; y < 28; ++y) {
            for (std::int32_t x = 0; x < 240; ++x) {
                bar.hbmFull->row(y)[x] = fullPixel(x);
                bar.hbmEmpty->row(y)[x] = emptyPixel(x);
            }
        }
        bar.target = 200;
    }
    // The column of the bar on the window shows this picture column.
    bool barColumnFrom(std::int32_t x, std::uint16_t pixel) { return canvas.all({x, 240, x + 1, 268}, pixel); }

    SyntheticDigits digits;
    ScoreBar bar;
    Canvas canvas{240, 268};
};

TEST_F(ScoreBarDraw, FullUpToTheFillThenEmptyUpToThePanel) {
    // 100 of 200 fills 95 columns, so column 94 is the last full one and 95 the first empty one.
    bar.barPoints = 100;
    bar.draw(canvas.dc());
    EXPECT_TRUE(barColumnFrom(0, fullPixel(0)));
    EXPECT_TRUE(barColumnFrom(94, fullPixel(94)));
    EXPECT_TRUE(barColumnFrom(95, emptyPixel(95)));
    EXPECT_TRUE(barColumnFrom(186, emptyPixel(186)));
    // The panel starts at 187, which is 4 + 183, and its background is the empty picture at the
    // same column.
    EXPECT_TRUE(barColumnFrom(187, emptyPixel(187)));
    EXPECT_EQ(canvas.touched({0, 0, 240, 240}), 0);
    EXPECT_EQ(canvas.touched({0, 240, 240, 268}), 240 * 28);
}

TEST_F(ScoreBarDraw, PointsBeyondTheTargetChangeNothingPastThePanelEdge) {
    // The fill is 240 here, the whole width, yet the panel still covers everything from column
    // 187.
    bar.barPoints = 300;
    bar.draw(canvas.dc());
    EXPECT_TRUE(barColumnFrom(186, fullPixel(186)));
    EXPECT_TRUE(barColumnFrom(187, emptyPixel(187)));
    EXPECT_TRUE(barColumnFrom(239, emptyPixel(239)));
}

TEST_F(ScoreBarDraw, WithoutATargetTheWholeBarIsEmpty) {
    // The fill is 0 without a target, so even the 4 columns that a score of zero gets under a real
    // target are missing.
    bar.target = 0;
    bar.barPoints = 50;
    bar.draw(canvas.dc());
    EXPECT_TRUE(barColumnFrom(0, emptyPixel(0)));
}

struct PanelCase {
    std::int32_t total;
    std::int32_t firstGlyph;  // glyph of the first character
    std::int32_t firstX;      // where the first glyph's column 0 lands on the window
};

class ScorePanel : public ScoreBarDraw, public ::testing::WithParamInterface<PanelCase> {};

// Each character advances 9 columns, so the text starts at 187 + 50 - 9 x digits: 228 for one
// digit, 192 for five, 183 for six.
TEST_P(ScorePanel, TheTotalEndsAtPanelColumn50) {
    const PanelCase c = GetParam();
    bar.shownTotal = c.total;
    bar.draw(canvas.dc());
    for (std::int32_t column = 0; column < 8; ++column) {
        const std::int32_t x = c.firstX + column;
        // Glyph columns left of the panel are cut off. With six digits these are columns 183 to
        // 186, so only the last four of the first glyph are checked.
        if (x >= 187) {
            // Rows 248 and 257 are the first and last of the ten glyph rows.
            EXPECT_EQ(canvas.at(x, 248), glyphPixel(c.firstGlyph, column)) << column;
            EXPECT_EQ(canvas.at(x, 257), glyphPixel(c.firstGlyph, column));
        }
    }
    EXPECT_EQ(canvas.at(c.firstX + 3, 247), emptyPixel(c.firstX + 3));
    EXPECT_EQ(canvas.at(c.firstX + 3, 258), emptyPixel(c.firstX + 3));
    // The last glyph's advance ends at panel column 50: its 8 columns end at x 235, the panel shows right of it.
    EXPECT_NE(canvas.at(235, 250), emptyPixel(235));
    EXPECT_EQ(canvas.at(236, 250), emptyPixel(236));
    // Nothing of a number reaches left of the panel.
    EXPECT_EQ(canvas.at(186, 250), emptyPixel(186));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScorePanel,
                         ::testing::Values(PanelCase{0, 9, 228},        // the "0" glyph at panel column 41
                                           PanelCase{12345, 0, 192},    // five digits start at panel column 5
                                           PanelCase{123456, 0, 183})); // six: the first loses 4 columns

TEST(Glyphs, CharacterToGlyphIndex) {
    // Glyphs are stored in the order 1 to 9 and then 0, so a digit's index is its distance from
    // "1", and "0" comes last at 9.
    EXPECT_EQ(glyphIndex(GlyphSet::Big, '1'), 0);
    EXPECT_EQ(glyphIndex(GlyphSet::Big, '9'), 8);
    for (GlyphSet set : {GlyphSet::Big, GlyphSet::Small, GlyphSet::Plus}) {
        EXPECT_EQ(glyphIndex(set, '0'), 9);
    }
    EXPECT_EQ(glyphIndex(GlyphSet::Plus, '+'), 10);
    EXPECT_EQ(glyphIndex(GlyphSet::Plus, '5'), 4);
    EXPECT_EQ(glyphIndex(GlyphSet::Plus, '6'), 5);
    // A minus sign lies below "1" too.
    EXPECT_EQ(glyphIndex(GlyphSet::Small, '-'), 9);
    // In the plus set it shares index 10 with the plus sign, while "0" keeps 9.
    EXPECT_EQ(glyphIndex(GlyphSet::Plus, '-'), 10);
}

// The sign counts as one of the nine characters, and the cut drops digits from the end. The
// largest values shown whole are 999999999 without a plus and 99999999 with one.
TEST(Glyphs, TextIsCutToTheNineCharactersOfItsBuffer) {
    EXPECT_EQ(formatGlyphText(56, true), "+56");
    EXPECT_EQ(formatGlyphText(0, false), "0");
    EXPECT_EQ(formatGlyphText(123456789, false), "123456789");
    EXPECT_EQ(formatGlyphText(1234567890, false), "123456789");
    EXPECT_EQ(formatGlyphText(123456789, true), "+12345678");
    EXPECT_EQ(formatGlyphText(INT32_MIN, false), "-21474836");
}

struct BigCase {
    std::int32_t value;
    std::int32_t glyphs[2];
};

class BigDigits : public ::testing::TestWithParam<BigCase> {};

TEST_P(BigDigits, GlyphsAre20PixelsApartAndLeaveTheColumnBetween) {
    // Has to outlive the draw, because digitFonts() uses the fonts this object creates.
    SyntheticDigits digits;
    Canvas canvas(240, 268);
    digitFonts().drawBig(canvas.dc(), 148, 187, GetParam().value);
    for (std::int32_t i = 0; i < 2; ++i) {
        const std::int32_t x = 148 + 20 * i;
        for (std::int32_t column = 0; column < 19; ++column) {
            // Glyph g starts at source column 19 x g, so the "0" of 10 is glyph 9 and covers
            // columns 171 to 189, the end of the picture.
            const std::uint16_t expected = bigDigitPixel(GetParam().glyphs[i] * 19 + column);
            EXPECT_TRUE(canvas.all({x + column, 187, x + column + 1, 212}, expected)) << i << "," << column;
        }
    }
    // The first glyph ends at column 166 and the second starts at 168, so column 167 keeps what
    // was there before.
    EXPECT_EQ(canvas.touched({167, 187, 168, 212}), 0);
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 2 * 19 * 25);
}

INSTANTIATE_TEST_SUITE_P(Levels, BigDigits,
                         ::testing::Values(BigCase{10, {0, 9}}, BigCase{12, {0, 1}}));

TEST(PlusDigits, RightAlignedInTheirBox) {
    SyntheticDigits digits;
    Canvas canvas(240, 268);
    digitFonts().drawPlus(canvas.dc(), 20, 30, 60, 7);  // "+7": 18 wide, ending at x 80
    // The box ends at 20 + 60 = 80, so the sign starts at 80 - 18 = 62 and the digit at 71. Row 39
    // is the last glyph row.
    EXPECT_EQ(canvas.at(62, 30), glyphPixel(10, 0));
    EXPECT_EQ(canvas.at(71, 39), glyphPixel(6, 0));
    // Only the 8 glyph columns are painted, not the ninth column of each advance.
    EXPECT_EQ(canvas.touched({0, 0, 240, 268}), 2 * 8 * 10);
}

}  // namespace
}  // namespace render_test
