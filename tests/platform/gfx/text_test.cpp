// Fonts and text: cell metrics, cutting at the box, alignment, background modes and line breaking.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gfx.h"
#include "test_support.h"

using namespace plat;
using gfxtest::Canvas;

namespace {

struct FontDeleter {
    void operator()(Font* font) const { deleteFont(font); }
};
using FontPtr = std::unique_ptr<Font, FontDeleter>;

FontPtr tahoma(std::int32_t height, std::int32_t weight = 400) {
    return FontPtr(createFont({height, weight, u"Tahoma"}));
}

// The game's score-table set-up: Tahoma 14, yellow, transparent, on black.
class ScoreTableText : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(font, nullptr);
        selectFont(canvas.dc, font.get());
        setTextColour(canvas.dc, 0x00FFFF);
        setBkColour(canvas.dc, 0);
        setBkMode(canvas.dc, BkMode::Transparent);
    }
    void TearDown() override { selectFont(canvas.dc, nullptr); }
    FontPtr font = tahoma(14);
    Canvas canvas{240, 60};
};

TEST(Fonts, CellHeightIsTheRequestedHeight) {
    for (std::int32_t height : {10, 12, 14, 20, 32}) {
        FontPtr font = tahoma(height);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(measureText(font.get(), u"Hg").y, height);
        EXPECT_EQ(averageCharSize(font.get()).y, height);
    }
    EXPECT_EQ(measureText(nullptr, u"x").y, 12);  // the system font
    FontPtr byDefault(createFont({0, 400, u"System"}));
    EXPECT_EQ(measureText(byDefault.get(), u"x").y, 12);
}

TEST(Fonts, WidthsGrowWithTextSizeAndWeight) {
    FontPtr regular = tahoma(14), bold = tahoma(14, 700), big = tahoma(28);
    const std::u16string_view sample = u"Quorble 2000";
    const std::int32_t width = measureText(regular.get(), sample).x;
    EXPECT_GT(width, 50);
    EXPECT_LT(width, 100);
    EXPECT_GT(measureText(bold.get(), sample).x, width);
    EXPECT_GT(measureText(big.get(), sample).x, width * 3 / 2);
    EXPECT_EQ(measureText(regular.get(), u"").x, 0);
    const Point average = averageCharSize(regular.get());
    EXPECT_GE(average.x, 5);
    EXPECT_LE(average.x, 8);
}

TEST_F(ScoreTableText, LongNameIsCutAtTheBoxEdge) {
    const Rect box{55, 10, 160, 27};
    drawText(canvas.dc, u"Wolfgang Amadeus Mozart the Magnificent", box, TextLeft | TextSingleLine);
    const Rect ink = gfxtest::inkBounds(canvas.bitmap, 0);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(intersectRect(ink, box), ink) << "ink outside the box";
    EXPECT_GE(ink.right, 158);  // the cut glyph is drawn up to the edge
    EXPECT_LE(ink.left, 57);
}

TEST_F(ScoreTableText, RightAlignedScoreEndsAtTheBoxEdge) {
    const Rect box{165, 10, 215, 27};
    drawText(canvas.dc, u"2000", box, TextRight | TextSingleLine);
    const Rect ink = gfxtest::inkBounds(canvas.bitmap, 0);
    EXPECT_GE(ink.right, 213);
    EXPECT_LE(ink.right, 215);
    drawText(canvas.dc, u"10.", {12, 30, 40, 47}, TextRight | TextSingleLine);
    const Rect second = gfxtest::inkBounds(canvas.bitmap, 0);
    EXPECT_LE(second.left, 40 - measureText(font.get(), u"10.").x + 2);
}

TEST_F(ScoreTableText, CentredTextSitsInTheMiddle) {
    const Rect box{0, 0, 240, 40};
    EXPECT_EQ(drawText(canvas.dc, u"Game", box, TextCentre | TextVCentre | TextSingleLine), 13 + 14);
    const Rect ink = gfxtest::inkBounds(canvas.bitmap, 0);
    EXPECT_NEAR((ink.left + ink.right) / 2.0, 120.0, 2.0);
    EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 20.0, 3.0);
}

TEST_F(ScoreTableText, OpaqueModeFillsTheCellTransparentModeDoesNot) {
    const std::uint16_t ground = toRgb565(rgb(0, 0, 128)), paper = toRgb565(rgb(200, 200, 200));
    std::fill(canvas.bitmap.pixels.begin(), canvas.bitmap.pixels.end(), ground);
    const Rect box{10, 10, 200, 40};
    const std::int32_t width = measureText(font.get(), u"Ab").x;

    drawText(canvas.dc, u"Ab", box, TextSingleLine);
    std::int32_t groundInCell = 0;
    for (std::int32_t y = 10; y < 24; ++y) {
        for (std::int32_t x = 10; x < 10 + width; ++x) groundInCell += canvas.at(x, y) == ground;
    }
    EXPECT_GT(groundInCell, 0);
    EXPECT_EQ(gfxtest::countPixels(canvas.bitmap, paper), 0);

    std::fill(canvas.bitmap.pixels.begin(), canvas.bitmap.pixels.end(), ground);
    setBkMode(canvas.dc, BkMode::Opaque);
    setBkColour(canvas.dc, rgb(200, 200, 200));
    drawText(canvas.dc, u"Ab", box, TextSingleLine);
    EXPECT_EQ(gfxtest::inkBounds(canvas.bitmap, ground), (Rect{10, 10, 10 + width, 24}));
    for (std::int32_t y = 10; y < 24; ++y) {
        for (std::int32_t x = 10; x < 10 + width; ++x) ASSERT_NE(canvas.at(x, y), ground);
    }
    EXPECT_GT(gfxtest::countPixels(canvas.bitmap, paper), 0);
}

TEST_F(ScoreTableText, GlyphsAreBlendedInTheTextColour) {
    drawText(canvas.dc, u"Hill", {0, 0, 40, 20}, TextSingleLine);
    const std::uint16_t yellow = toRgb565(0x00FFFF);
    EXPECT_GT(gfxtest::countPixels(canvas.bitmap, yellow), 3);
    // Antialiased edges: some pixels are partly yellow, and none has any blue.
    std::int32_t partial = 0;
    for (std::uint16_t p : canvas.bitmap.pixels) {
        const Colour c = fromRgb565(p);
        EXPECT_EQ(blueOf(c), 0);
        partial += p != 0 && p != yellow;
    }
    EXPECT_GT(partial, 0);
}

TEST_F(ScoreTableText, WordBreakWrapsAtSpacesAndLineBreaks) {
    const Rect box{10, 0, 90, 60};
    const std::int32_t height = drawText(canvas.dc, u"one two three four five", box, TextWordBreak);
    EXPECT_GE(height, 28);
    EXPECT_EQ(height % 14, 0);
    const Rect ink = gfxtest::inkBounds(canvas.bitmap, 0);
    EXPECT_EQ(intersectRect(ink, box), ink);
    EXPECT_GT(ink.bottom, 14);

    // A line holds as many words as fit: exactly "one two" fits a box of its width, and not one pixel less.
    const std::int32_t fits = measureText(font.get(), u"one two").x;
    EXPECT_EQ(drawText(canvas.dc, u"one two three", {0, 0, fits, 60}, TextWordBreak), 28);
    EXPECT_EQ(drawText(canvas.dc, u"one two three", {0, 0, fits - 1, 60}, TextWordBreak), 42);
    EXPECT_EQ(drawText(canvas.dc, u"one two three", {0, 0, fits - 1, 60}, TextSingleLine), 14);

    EXPECT_EQ(drawText(canvas.dc, u"a\nb\r\nc", box, TextLeft), 42);
    EXPECT_EQ(drawText(canvas.dc, u"a\nb\r\nc", box, TextWordBreak), 42);
    EXPECT_EQ(drawText(canvas.dc, u"a\nb", box, TextSingleLine), 14);
    EXPECT_EQ(drawText(canvas.dc, u"", box, TextSingleLine), 0);
    // A word wider than the box keeps its own line rather than being split.
    EXPECT_EQ(drawText(canvas.dc, u"Supercalifragilistic", {0, 0, 30, 60}, TextWordBreak), 14);
}

TEST_F(ScoreTableText, WindowContextCutsTextAtItsClipAndHonoursItsOrigin) {
    Bitmap surface(100, 50);
    Dc window = gfxtest::windowDc(surface, {20, 10}, {20, 10, 60, 40});
    window.font = font.get();
    window.textColour = 0x00FFFF;
    window.bkMode = BkMode::Transparent;
    drawText(&window, u"MMMMMMMMMMMM", {-5, 0, 200, 20}, TextSingleLine | TextNoClip);
    const Rect ink = gfxtest::inkBounds(surface, 0);
    ASSERT_FALSE(ink.empty());
    EXPECT_EQ(intersectRect(ink, window.clip), ink);
    EXPECT_EQ(ink.left, 20);
    EXPECT_LE(ink.top, 14);
}

}  // namespace

namespace {

// The pixels of one piece of text drawn alone in white on black.
std::vector<std::uint16_t> inkOf(Font* font, std::u16string_view text) {
    Canvas canvas{40, 24};
    selectFont(canvas.dc, font);
    setTextColour(canvas.dc, rgb(255, 255, 255));
    setBkMode(canvas.dc, BkMode::Transparent);
    drawText(canvas.dc, text, {2, 2, 40, 24}, TextLeft | TextSingleLine);
    selectFont(canvas.dc, nullptr);
    return canvas.bitmap.pixels;
}

bool blank(const std::vector<std::uint16_t>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](std::uint16_t p) { return p == 0; });
}

}  // namespace

// Characters the main face lacks come from another installed font: no character of a Japanese line is the
// empty box that stands for a character no font has, in either weight, and each keeps a character's room.
TEST(Fonts, JapaneseTextIsDrawnFromAFontThatHasIt) {
    for (std::int32_t weight : {400, 700}) {
        FontPtr font = tahoma(14, weight);
        ASSERT_NE(font, nullptr);
        const auto box = inkOf(font.get(), u"\U0010FFFD");  // private use: no font has it
        ASSERT_FALSE(blank(box));
        const std::u16string_view line = u"日本語のゲーム、言語を選ぶ";
        std::vector<std::vector<std::uint16_t>> seen;
        for (char16_t c : line) {
            const std::u16string_view one(&c, 1);
            const auto ink = inkOf(font.get(), one);
            EXPECT_FALSE(blank(ink)) << int(c);
            EXPECT_NE(ink, box) << int(c);
            EXPECT_GE(measureText(font.get(), one).x, 8) << int(c);
            seen.push_back(ink);
        }
        EXPECT_NE(seen[0], seen[1]);  // 日 and 本 are not one shape
        // A mixed line keeps the main face's height and draws the Latin letters as before.
        EXPECT_EQ(measureText(font.get(), u"Quorble 日本語").y, 14);
        EXPECT_EQ(measureText(font.get(), u"Quorble 日本語").x,
                  measureText(font.get(), u"Quorble ").x + measureText(font.get(), u"日本語").x);
    }
}

namespace {

// The rightmost `columns` columns of text drawn right-aligned, white on black, in a box 120 pixels wide.
std::vector<std::uint16_t> rightEnd(Font* font, std::u16string_view text, std::int32_t columns) {
    Canvas canvas{120, 20};
    selectFont(canvas.dc, font);
    setTextColour(canvas.dc, rgb(255, 255, 255));
    setBkMode(canvas.dc, BkMode::Transparent);
    drawText(canvas.dc, text, {0, 0, 120, 20}, TextRight | TextSingleLine);
    selectFont(canvas.dc, nullptr);
    std::vector<std::uint16_t> out;
    for (std::int32_t y = 0; y < 20; ++y) {
        for (std::int32_t x = 120 - columns; x < 120; ++x) out.push_back(canvas.at(x, y));
    }
    return out;
}

}  // namespace

// Hebrew reads from the right: the first letter of a word stands at its right end, and a full stop after it at
// its left.
TEST(Fonts, RightToLeftTextStartsAtTheRight) {
    FontPtr font = tahoma(14);
    const std::int32_t alef = measureText(font.get(), u"א").x;
    ASSERT_GT(alef, 0);
    EXPECT_EQ(rightEnd(font.get(), u"אב", alef), rightEnd(font.get(), u"א", alef));
    EXPECT_NE(rightEnd(font.get(), u"בא", alef), rightEnd(font.get(), u"א", alef));
    EXPECT_EQ(rightEnd(font.get(), u"א.", alef), rightEnd(font.get(), u"א", alef));
    // A Latin name inside keeps its own order: "ab" ends with "b" wherever it stands.
    const std::int32_t b = measureText(font.get(), u"b").x;
    EXPECT_EQ(rightEnd(font.get(), u"ab", b), rightEnd(font.get(), u"b", b));
    EXPECT_EQ(measureText(font.get(), u"א ab").x,
              measureText(font.get(), u"א ").x + measureText(font.get(), u"ab").x);
}

// Arabic letters take their joining forms: beh before another letter is not the beh that stands alone.
TEST(Fonts, ArabicLettersAreJoined) {
    FontPtr font = tahoma(14);
    const std::int32_t beh = measureText(font.get(), u"ب").x;
    ASSERT_GT(beh, 0);
    EXPECT_NE(rightEnd(font.get(), u"بب", beh), rightEnd(font.get(), u"ب", beh));
    EXPECT_LT(measureText(font.get(), u"ببب").x, 3 * beh);
}

// Left-to-right letters keep their own advances: no kerning pulls "AV" or "To" together.
TEST(Fonts, LeftToRightLettersKeepTheirOwnAdvances) {
    FontPtr font = tahoma(14);
    std::int32_t sum = 0;
    for (char16_t c : std::u16string_view(u"AVATAR To Wy fi")) {
        sum += measureText(font.get(), std::u16string_view(&c, 1)).x;
    }
    EXPECT_EQ(measureText(font.get(), u"AVATAR To Wy fi").x, sum);
}
