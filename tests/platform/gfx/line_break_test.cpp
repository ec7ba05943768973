// Line breaking: what the Unicode rules allow after each code point (punctuation, numbers, hyphens, ideographs,
// combining marks, mandatory breaks, no-break spaces, Hebrew and Arabic, emoji, any value at all), and on texts
// whose every code point is one unit wide, where lines break (English, Polish no-break spaces, Japanese
// brackets and small kana, a word wider than the box).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/line_break.h"

namespace {

using plat::gfx::BreakAfter;

// Each row pairs a text with the verdicts wanted from breakOpportunities, position by position.
// The end of a text counts as a required break, so the marks of each non-empty row end in '!'.
struct BreakCase {
    const char* name;
    std::u32string text;
    // One mark per code point, for what may follow it: '.' no break, '/' a break allowed, '!' a break required.
    const char* after;
};

// A permitted break is marked on the space itself, not on the character before it: in "(ab) cd."
// the '/' is the fifth mark, under the space. A carriage return before a line feed gets '.', so
// the pair gives one break, after the line feed. The last row is built from numbers because a U""
// literal cannot spell surrogates or values above 0x10FFFF.
const BreakCase BreakCases[] = {
    {"NotBeforeClosingPunctuation", U"(ab) cd.", "..../..!"},
    {"NotAfterOpeningPunctuationEvenAcrossSpaces", U"( a", "..!"},
    {"NumberWithSeparators", U"1,000.50", ".......!"},
    {"CurrencyBeforeAndPercentAfterANumber", U"$5 5% -5", "../../.!"},
    {"AfterAHyphenBetweenWords", U"well-known", "..../....!"},
    {"NotAfterAHyphenAfterAHebrewLetter", U"\u05D0-\u05D1", "..!"},
    {"BetweenEveryTwoIdeographs", U"\u6F22\u5B57\u4E8C", "//!"},
    {"CombiningMarkStaysWithItsLetter", U"e\u0301 x", "../!"},
    {"CombiningMarkStaysWithItsIdeograph", U"\u6F22\u0301\u5B57", "./!"},
    {"CombiningMarkWithNoLetterStandsAsOne", U"\u0301a \u0301", "../!"},
    {"MandatoryAfterLineFeedAndCarriageReturn", U"a\nb\rc\r\nd", ".!.!..!!"},
    {"NoBreakSpaceGluesItsNeighbours", U"w\u00A0domu", ".....!"},
    {"ZeroWidthSpaceAllowsABreak", U"ab\u200Bcd", "../.!"},
    {"HebrewBreaksAtSpaces", U"\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", "..../...!"},
    {"ArabicKeepsItsMarksAndBreaksAtSpaces", U"\u0645\u064E\u0631\u062D\u0628\u0627 \u0628\u0643", "....../.!"},
    {"LatinMayBreakBeforeAWideBracketOnly", U"ab(c)d\uFF08e\uFF09", "...../..!"},
    {"JoinedEmojiHoldTogether", U"\U0001F468\u200D\U0001F469\U0001F44D\U0001F3FB", "../.!"},
    {"FlagsArePairsOfRegionalIndicators", U"\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7\U0001F1EE", "././!"},
    {"Empty", U"", ""},
    {"SurrogatesAndValuesBeyondUnicodeAreLetters", std::u32string{0xD800, U'a', 0x110000, 0xFFFFFFFF, U' ', 0xDFFF}, "..../!"},
};

class BreakTest : public testing::TestWithParam<BreakCase> {};

TEST_P(BreakTest, FollowsTheRules) {
    const BreakCase& c = GetParam();
    // A row with a mistyped length stops here with its own message and does not show up as a rule
    // failure.
    ASSERT_EQ(c.text.size(), std::string(c.after).size()) << "the case's marks do not match its text";
    std::string seen;
    for (BreakAfter b : plat::gfx::breakOpportunities(c.text)) {
        // The verdicts are turned back into the table's marks, so a failure prints two short
        // strings that can be compared by eye.
        seen += b == BreakAfter::Never ? '.' : b == BreakAfter::May ? '/' : '!';
    }
    EXPECT_EQ(seen, c.after);
}

// The row's name becomes part of the test's name, so googletest needs it to be unique and made
// only of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Table, BreakTest, testing::ValuesIn(BreakCases),
                         [](const testing::TestParamInfo<BreakCase>& param) { return std::string(param.param.name); });

// Here `width` is a number of code points, since wrapped() makes each one unit wide. `lines` holds
// what each line shows, without the spaces at which it was broken.
struct WrapCase {
    const char* name;
    std::u32string text;
    std::int32_t width;
    std::vector<std::u32string> lines;
};

// Wraps with made-up metrics, so the results depend on no font. prefix[i] is the width of the
// first i code points and has one entry more than the text, so a range's width is prefix[end] -
// prefix[begin]: "one two" measures 7 - 0 = 7, which fits a box of 7 but not one of 6.
std::vector<std::u32string> wrapped(const std::u32string& text, std::int32_t width) {
    std::vector<std::int32_t> prefix(text.size() + 1);
    for (std::size_t i = 0; i < prefix.size(); ++i) prefix[i] = std::int32_t(i);
    std::vector<std::u32string> lines;
    for (const auto& range : plat::gfx::wrapParagraph(text, prefix, width)) {
        // Ranges are half-open, so `end` is the index just past the line's last code point.
        lines.push_back(text.substr(range.begin, range.end - range.begin));
    }
    return lines;
}

// Gives failure messages readable text. Three bytes is the longest form made here, so texts in the
// wrap table must stay below U+10000.
std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            // U+00A0, for example, becomes C2 A0.
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        } else {
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        }
    }
    return out;
}

// Where a rule forbids a break at the width limit, the line ends earlier: "ですます" fills a box of 4,
// but the stop may not begin a line, so "す" moves down with it. With no earlier break to fall back
// on, the line runs over the width, as the 7 units of "Bravo !" do in a box of 5. Leading spaces
// use up width: two of them and "ab" fill a box of 4.
const WrapCase WrapCases[] = {
    {"EnglishFillsEachLine", U"one two three", 7, {U"one two", U"three"}},
    {"EnglishOneWordALine", U"one two three", 6, {U"one", U"two", U"three"}},
    {"LeadingSpacesStayBreakingSpacesGo", U"  ab   cd", 4, {U"  ab", U"cd"}},
    {"WordWiderThanTheBoxKeepsItsOwnLine", U"a Supercalifragilistic b", 5,
     {U"a", U"Supercalifragilistic", U"b"}},
    {"OnlySpaces", U"   ", 2, {U""}},
    {"Empty", U"", 5, {U""}},
    {"PolishSpaceLetsALoneLetterEndALine", U"baniek w jednym", 8, {U"baniek w", U"jednym"}},
    {"PolishNoBreakSpaceKeepsItWithTheNextWord", U"baniek w\u00A0jednym", 8, {U"baniek", U"w\u00A0jednym"}},
    {"NoBreakBeforePunctuationAfterASpace", U"Bravo !", 5, {U"Bravo !"}},
    {"JapaneseBreaksBetweenCharacters", U"バブルをタップすると", 4, {U"バブルを", U"タップす", U"ると"}},
    {"JapaneseNeverBeforeASmallKana", U"バブルタップ", 4, {U"バブル", U"タップ"}},
    {"JapaneseNeverBeforeTheLongVowelMark", U"ゲームのルール", 5, {U"ゲームの", U"ルール"}},
    {"JapaneseNeverBeforeAClosingBracket", U"色（3個）です", 4, {U"色（3", U"個）です"}},
    {"JapaneseNeverAfterAnOpeningBracket", U"ですます（3）", 5, {U"ですます", U"（3）"}},
    {"JapaneseNeverBeforeAStop", U"ですます。です", 4, {U"ですま", U"す。です"}},
    {"JapaneseAfterLatin", U"Extremeモード", 8, {U"Extreme", U"モード"}},
};

class WrapTest : public testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, BreaksWhereTheRulesAllow) {
    const WrapCase& c = GetParam();
    const auto lines = wrapped(c.text, c.width);
    std::vector<std::string> seen, wanted;
    for (const auto& line : lines) seen.push_back(utf8(line));
    for (const auto& line : c.lines) wanted.push_back(utf8(line));
    EXPECT_EQ(seen, wanted);
}

INSTANTIATE_TEST_SUITE_P(Table, WrapTest, testing::ValuesIn(WrapCases),
                         [](const testing::TestParamInfo<WrapCase>& param) { return std::string(param.param.name); });

// All five code points would fit in 10 units, so only the line separator can cause the split. It
// stays at the end of the line it closes, unlike a breaking space.
TEST(LineBreaks, AMandatoryBreakEndsTheLine) {
    EXPECT_EQ(wrapped(U"ab\u2028cd", 10), (std::vector<std::u32string>{U"ab\u2028", U"cd"}));
}

}  // namespace
