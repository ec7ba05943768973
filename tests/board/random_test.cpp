// The generator must replay the handheld's sequence exactly, and the scaling must hit its boundaries.
#include <gtest/gtest.h>

#include <vector>

#include "board/random.h"
#include "board_test_support.h"

TEST(RandomTest, SeedOneGivesTheRunTimeLibrarySequence) {
    // The well-known first draws of this generator after seeding with 1.
    const std::vector<int32_t> expected = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    Random random;
    random.seed(1);
    for (int32_t want : expected) {
        EXPECT_EQ(random.next(), want);
    }
}

TEST(RandomTest, UnseededGeneratorStartsAsIfSeededWithOne) {
    Random random;
    EXPECT_EQ(random.state(), 1u);
    EXPECT_EQ(random.next(), 41);
}

struct FirstDrawCase {
    uint32_t seed;
    uint32_t stateAfter;  // seed * 214013 + 2531011 modulo 2^32, worked out by hand
    int32_t draw;         // bits 16..30 of stateAfter
};

class RandomFirstDrawTest : public ::testing::TestWithParam<FirstDrawCase> {};

TEST_P(RandomFirstDrawTest, StepAndDrawFollowTheFormula) {
    Random random;
    random.seed(GetParam().seed);
    // seed just stores the number. The first step of the formula is taken by next, which is why
    // the state still equals the seed here.
    EXPECT_EQ(random.state(), GetParam().seed);
    EXPECT_EQ(random.next(), GetParam().draw);
    EXPECT_EQ(random.state(), GetParam().stateAfter);
}

// For seed 5 the state becomes 5 * 214013 + 2531011 = 3601076, and 3601076 / 65536 is 54 and a
// fraction, so the draw is 54. 0xFFFFFFFF acts as -1 modulo 2^32, which turns the product into a
// subtraction.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomFirstDrawTest,
                         ::testing::Values(FirstDrawCase{0, 2531011u, 38},        // 0x269EC3
                                           FirstDrawCase{1, 2745024u, 41},        // 0x29E2C0
                                           FirstDrawCase{5, 3601076u, 54},        // 0x36F2B4
                                           FirstDrawCase{0xFFFFFFFFu, 2316998u, 35}));  // wraps: 2531011 - 214013

TEST(RandomTest, DrawIgnoresTheTopBitOfTheState) {
    // A state with bit 31 set must still give a draw of at most 32767.
    Random random;
    random.seed(seedForFirstDraw(32767));
    EXPECT_EQ(random.next(), 32767);
    EXPECT_EQ(random.state(), 0x7FFF0000u);
}

struct ScaledCase {
    int32_t n;
    int32_t draw;
    int32_t expected;
};

class RandomScaledTest : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(RandomScaledTest, ScalesWithTruncatingDivisionBy32767) {
    Random random;
    // seedForFirstDraw supplies a seed whose first draw is the given one, so the scaling can be
    // tested at exact draws.
    random.seed(seedForFirstDraw(GetParam().draw));
    EXPECT_EQ(random.scaled(GetParam().n), GetParam().expected);
}

// The result is draw * n / 32767, cut to a whole number. For n = 10, draw 3276 gives 32760, just
// short of 32767, so 0; draw 3277 gives 32770, so 1. The largest draw gives n itself, so a caller
// that uses the result as an index has to allow for one value past n - 1.
INSTANTIATE_TEST_SUITE_P(Boundaries, RandomScaledTest,
                         ::testing::Values(ScaledCase{10, 0, 0}, ScaledCase{10, 3276, 0}, ScaledCase{10, 3277, 1},
                                           ScaledCase{10, 29490, 8}, ScaledCase{10, 29491, 9},
                                           ScaledCase{10, 32766, 9}, ScaledCase{10, 32767, 10},
                                           ScaledCase{5, 32766, 4}, ScaledCase{5, 32767, 5},
                                           ScaledCase{7, 28085, 5}, ScaledCase{7, 28086, 6},
                                           ScaledCase{7, 32767, 7}));
