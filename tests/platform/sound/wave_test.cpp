// Parsing of WAVE cues: the game's format, converted layouts, odd chunk layouts, and bad or damaged files.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/sound.h"
#include "tests/platform/sound/wave_bytes.h"

namespace {

using quorble_test::WaveBytes;

// Feeds hand-built WAVE files to plat::parseWave and checks the cue it fills in or its refusal.
// Accepted files must give the expected rate and 8-bit unsigned mono samples, whatever the source
// layout. Refused files must leave the cue as it was. The last tests cut and alter a good file
// many times, where the outcome matters less than the limits on what comes out.
TEST(ParseWave, EightBitMonoIsTakenAsItIs) {
    const std::vector<std::uint8_t> samples{0, 1, 128, 254, 255};
    plat::WaveCue cue;
    ASSERT_TRUE(plat::parseWave(WaveBytes().fmt(1, 8, 11000).data(samples).bytes(), cue));
    EXPECT_EQ(cue.samplesPerSecond, 11000u);
    EXPECT_EQ(cue.samples, samples);
}

TEST(ParseWave, LengthFollowsTheRate) {
    plat::WaveCue cue;
    ASSERT_TRUE(plat::parseWave(quorble_test::monoCue(22050, 870), cue));
    EXPECT_EQ(cue.lengthMs(), 869u);  // 19183 samples: the last partial millisecond does not count
    ASSERT_TRUE(plat::parseWave(quorble_test::monoCue(11127, 1200), cue));
    EXPECT_EQ(cue.lengthMs(), 1199u);
}

// One source layout with its raw data bytes and the samples they must turn into. The name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct Conversion {
    const char* name;
    std::uint16_t channels;
    std::uint16_t bits;
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> expected;
};

class ParseWaveConversion : public testing::TestWithParam<Conversion> {};

TEST_P(ParseWaveConversion, BecomesEightBitUnsignedMono) {
    const Conversion& c = GetParam();
    plat::WaveCue cue;
    // Block align is left to fmt, which derives it from the channels and bits, so the format chunk
    // agrees with itself in each case.
    ASSERT_TRUE(plat::parseWave(WaveBytes().fmt(c.channels, c.bits, 22050).data(c.data).bytes(), cue));
    EXPECT_EQ(cue.samplesPerSecond, 22050u);
    EXPECT_EQ(cue.samples, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ParseWaveConversion,
    testing::Values(
        // 16-bit little-endian signed: 0 is silence (128), the extremes reach 0 and 255.
        Conversion{"Mono16", 1, 16, {0x00, 0x00, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x01}, {128, 255, 0, 129}},
        // Stereo is the average of both channels.
        Conversion{"Stereo8", 2, 8, {0, 255, 200, 200, 128, 0}, {128, 200, 64}},
        Conversion{"Stereo16", 2, 16, {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00}, {255, 64}},
        // A trailing partial frame is ignored.
        Conversion{"PartialFrame", 2, 16, {0x00, 0x00, 0x00, 0x00, 0x00}, {128}},
        Conversion{"Empty", 1, 8, {}, {}}),
    [](const testing::TestParamInfo<Conversion>& p) { return p.param.name; });

// A parser that forgot the pad byte after the 3-byte LIST body would look for the next tag one
// byte early and miss the data chunk.
TEST(ParseWave, SkipsUnknownChunksAndTheirPadding) {
    const std::vector<std::uint8_t> samples{10, 20, 30};
    const auto bytes = WaveBytes()
                           .chunk("LIST", {1, 2, 3})  // odd size: one pad byte follows
                           .data(samples)             // the data may come before the format
                           .chunk("cue ", {})
                           .fmt(1, 8, 22050)
                           .bytes();
    plat::WaveCue cue;
    ASSERT_TRUE(plat::parseWave(bytes, cue));
    EXPECT_EQ(cue.samples, samples);
}

TEST(ParseWave, ToleratesARiffSizeBeyondTheEnd) {
    auto bytes = quorble_test::monoCue(22050, 10);
    // Bytes 4 to 7 hold the RIFF size. The chunk sizes inside stay right, so the cue can still be
    // read.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0xFF;
    plat::WaveCue cue;
    EXPECT_TRUE(plat::parseWave(bytes, cue));
}

struct Bad {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

// Takes the file by value, so the caller's bytes stay as they were. The offset is not checked and
// must lie inside the file.
std::vector<std::uint8_t> withByte(std::vector<std::uint8_t> b, std::size_t at, std::uint8_t value) {
    b[at] = value;
    return b;
}

class ParseWaveRejects : public testing::TestWithParam<Bad> {};

TEST_P(ParseWaveRejects, AndLeavesTheCueAlone) {
    // The cue starts with values no file here would give, so a parser that wrote the rate or
    // samples before finding the fault would be caught.
    plat::WaveCue cue;
    cue.samplesPerSecond = 7;
    cue.samples = {1, 2};
    EXPECT_FALSE(plat::parseWave(GetParam().bytes, cue));
    EXPECT_EQ(cue.samplesPerSecond, 7u);
    EXPECT_EQ(cue.samples, (std::vector<std::uint8_t>{1, 2}));
}

// Four bytes, an even number, so the data chunk gets no pad byte.
const std::vector<std::uint8_t> someSamples{1, 2, 3, 4};

// The withByte offsets follow from the layout: "RIFF" at 0, its size at 4, "WAVE" at 8, the format
// chunk at 12 and the data chunk at 36 with its size at 40. Changing that size from 4 to 0xF0
// claims 240 bytes where 4 remain. ShortFormat stops halfway through the rate field.
INSTANTIATE_TEST_SUITE_P(
    BadFiles, ParseWaveRejects,
    testing::Values(
        Bad{"Nothing", {}},
        Bad{"NotRiff", withByte(WaveBytes().fmt(1, 8, 22050).data(someSamples).bytes(), 0, 'X')},
        Bad{"NotWave", withByte(WaveBytes().fmt(1, 8, 22050).data(someSamples).bytes(), 8, 'X')},
        // A RIFF size too small to hold even the "WAVE" tag.
        Bad{"RiffSizeTooSmall", withByte(WaveBytes().fmt(1, 8, 22050).data(someSamples).bytes(), 4, 2)},
        Bad{"NoFormat", WaveBytes().data(someSamples).bytes()},
        Bad{"NoData", WaveBytes().fmt(1, 8, 22050).bytes()},
        Bad{"Float", WaveBytes().fmt(1, 32, 22050, 3).data(someSamples).bytes()},
        Bad{"Compressed", WaveBytes().fmt(1, 4, 22050, 2).data(someSamples).bytes()},
        Bad{"ThreeChannels", WaveBytes().fmt(3, 8, 22050).data(someSamples).bytes()},
        Bad{"NoChannels", WaveBytes().fmt(0, 8, 22050, 1, 1).data(someSamples).bytes()},
        Bad{"TwentyFourBits", WaveBytes().fmt(1, 24, 22050).data(someSamples).bytes()},
        Bad{"WrongBlockAlign", WaveBytes().fmt(2, 16, 22050, 1, 2).data(someSamples).bytes()},
        Bad{"RateZero", WaveBytes().fmt(1, 8, 0).data(someSamples).bytes()},
        Bad{"RateHuge", WaveBytes().fmt(1, 8, 0xFFFFFFFF).data(someSamples).bytes()},
        Bad{"ShortFormat", WaveBytes().chunk("fmt ", {1, 0, 1, 0, 0x22, 0x56}).data(someSamples).bytes()},
        Bad{"TwoFormats", WaveBytes().fmt(1, 8, 22050).fmt(1, 16, 22050).data(someSamples).bytes()},
        Bad{"TwoDataChunks", WaveBytes().fmt(1, 8, 22050).data(someSamples).data(someSamples).bytes()},
        // The data chunk claims more bytes than the file holds.
        Bad{"DataPastTheEnd", withByte(WaveBytes().fmt(1, 8, 22050).data(someSamples).bytes(), 40, 0xF0)}),
    [](const testing::TestParamInfo<Bad>& p) { return p.param.name; });

// Damaged files must never crash (run under the address sanitizer) and never yield more than was there.
TEST(ParseWaveDamage, EveryTruncationIsSafe) {
    // The data chunk is last and has an even length, so the file ends in a sample and not in a pad
    // byte. Even the longest cut therefore loses a sample.
    const auto bytes = WaveBytes().chunk("LIST", {9, 9, 9}).fmt(2, 16, 22050).data(std::vector<std::uint8_t>(64, 7)).bytes();
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        plat::WaveCue cue;
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        // Every cut loses part of the data chunk or what comes before it.
        EXPECT_FALSE(plat::parseWave(cut, cue)) << "cut at " << size;
    }
}

TEST(ParseWaveDamage, RandomByteFlipsAreSafe) {
    const auto good = WaveBytes().chunk("LIST", {9, 9, 9}).fmt(1, 8, 22050).data(std::vector<std::uint8_t>(40, 7)).bytes();
    // The fixed seed makes a failing round come up again on the next run.
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::size_t> position(0, good.size() - 1);
    std::uniform_int_distribution<int> value(0, 255);
    for (int round = 0; round < 20000; ++round) {
        auto bytes = good;
        // Gives 1 to 4 changes in turn. Positions can repeat and a new value can equal the old
        // one, so a round may leave the file intact.
        const int flips = 1 + round % 4;
        for (int i = 0; i < flips; ++i) bytes[position(random)] = std::uint8_t(value(random));
        plat::WaveCue cue;
        // Both answers are allowed, as a change may hit only samples or skipped bytes. Only an
        // accepted cue has to keep within the limits.
        if (plat::parseWave(bytes, cue)) {
            EXPECT_LE(cue.samples.size(), bytes.size());
            EXPECT_GE(cue.samplesPerSecond, 1000u);
        }
    }
}

}  // namespace
