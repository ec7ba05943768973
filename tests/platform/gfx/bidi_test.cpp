// Right-to-left text: the levels the bidirectional rules give a paragraph, and the visual order of a line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gfx/bidi.h"

namespace {

// Checks bidiLevels against a table of texts with one expected level per character, and
// visualOrder against levels written by hand, so the two are tested apart. Even levels read left
// to right and odd ones right to left.
struct LevelCase {
    const char* name;
    std::u32string text;
    std::vector<std::uint8_t> levels;
};

// Levels follow storage order, whatever an editor displays. A space beside Hebrew stays at 0 in a
// Latin paragraph but is 1 in a Hebrew one.
const LevelCase LevelCases[] = {
    {"LatinIsAllLeftToRight", U"ab c", {0, 0, 0, 0}},
    {"HebrewIsAllRightToLeft", U"עב ר", {1, 1, 1, 1}},
    {"HebrewInsideLatin", U"a עב b", {0, 0, 1, 1, 0, 0}},
    {"DigitsInsideHebrewRunLeftToRight", U"ע 12", {1, 1, 2, 2}},
    {"ArabicWithBrackets", U"ب (ت)", {1, 1, 1, 1, 1}},
};

class LevelTest : public testing::TestWithParam<LevelCase> {};

TEST_P(LevelTest, FollowsTheBidirectionalRules) {
    EXPECT_EQ(plat::gfx::bidiLevels(GetParam().text), GetParam().levels);
}

INSTANTIATE_TEST_SUITE_P(Table, LevelTest, testing::ValuesIn(LevelCases),
                         [](const testing::TestParamInfo<LevelCase>& param) { return std::string(param.param.name); });

TEST(VisualOrder, ReversesEachRightToLeftRunAndKeepsNumbersReadingLeftToRight) {
    using Order = std::vector<std::size_t>;
    using Levels = std::vector<std::uint8_t>;
    EXPECT_EQ(plat::gfx::visualOrder(Levels{0, 0, 0}), (Order{0, 1, 2}));
    EXPECT_EQ(plat::gfx::visualOrder(Levels{1, 1, 1}), (Order{2, 1, 0}));
    EXPECT_EQ(plat::gfx::visualOrder(Levels{0, 1, 1, 0}), (Order{0, 2, 1, 3}));
    // The higher level is reversed first: 0 1 2 3 becomes 0 2 1 3, then reversing the whole line
    // gives 3 1 2 0.
    EXPECT_EQ(plat::gfx::visualOrder(Levels{1, 2, 2, 1}), (Order{3, 1, 2, 0}));
    EXPECT_EQ(plat::gfx::visualOrder(Levels{0, 2, 2, 0}), (Order{0, 1, 2, 3}));
    EXPECT_EQ(plat::gfx::visualOrder(Levels{}), Order{});
}

}  // namespace
