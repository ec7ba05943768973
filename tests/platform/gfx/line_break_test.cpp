// Line breaking, on texts whose every code point is one unit wide: where lines break by the Unicode rules
// (English, Polish no-break spaces, Japanese brackets and small kana, a word wider than the box).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/line_break.h"

namespace {

struct WrapCase {
    const char* name;
    std::u32string text;
    std::int32_t width;
    std::vector<std::u32string> lines;
};

std::vector<std::u32string> wrapped(const std::u32string& text, std::int32_t width) {
    std::vector<std::int32_t> prefix(text.size() + 1);
    for (std::size_t i = 0; i < prefix.size(); ++i) prefix[i] = std::int32_t(i);
    std::vector<std::u32string> lines;
    for (const auto& range : plat::gfx::wrapParagraph(text, prefix, width)) {
        lines.push_back(text.substr(range.begin, range.end - range.begin));
    }
    return lines;
}

std::string utf8(const std::u32string& text) {
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        } else {
            out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        }
    }
    return out;
}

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

TEST(LineBreaks, AMandatoryBreakEndsTheLine) {
    EXPECT_EQ(wrapped(U"ab\u2028cd", 10), (std::vector<std::u32string>{U"ab\u2028", U"cd"}));
}

}  // namespace
