// Damaged GIF and JPEG files: cut at many lengths and with bytes flipped, decoding gives null or a sound bitmap.
#include <gtest/gtest.h>

#include <random>

#include "encoders.h"
#include "platform/image.h"
#include "test_support.h"

using namespace plat;
using gfxtest::decodeBytes;

namespace {

// Encodes four small pictures, damages the files in three ways and decodes each variant. Any
// result may be null, but a bitmap that does come back has to pass expectNullOrSound. Each test of
// DamagedPicture runs on all four samples. The random generators have fixed seeds, so a failing
// variant comes up again on the next run.
struct Sample {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::int32_t width, height;
};

std::vector<Sample> samples() {
    std::vector<Sample> out;
    gfxtest::GifSpec gif;
    gif.width = 24;
    gif.height = 48;
    gif.palette = {rgb(0, 0, 0), rgb(255, 0, 254), rgb(255, 255, 0), rgb(10, 200, 30)};
    // The modulo keeps each index inside the palette of four. Pixel 24, the first of row 1, gets
    // (33 + 1) % 4 = 2.
    for (std::int32_t i = 0; i < 24 * 48; ++i) gif.indices.push_back(std::uint8_t((i * 7 / 5 + i / 24) % 4));
    out.push_back({"Gif", gfxtest::encodeGif(gif), 24, 48});
    gif.interlaced = true;
    // The same spec is reused, so this second file is interlaced and also carries a local colour
    // map beside the global one.
    gif.localPalette = {rgb(9, 9, 9), rgb(90, 0, 0), rgb(0, 90, 0), rgb(0, 0, 90)};
    out.push_back({"InterlacedGif", gfxtest::encodeGif(gif), 24, 48});

    gfxtest::JpegSpec jpeg;
    jpeg.width = 40;
    jpeg.height = 28;
    jpeg.pixel = [](std::int32_t x, std::int32_t y) {
        // Red and green stay below 256 at this size, but (x ^ y) * 8 wraps around, which gives
        // blue sudden jumps.
        return rgb(std::uint8_t(x * 6), std::uint8_t(y * 9), std::uint8_t((x ^ y) * 8));
    };
    out.push_back({"Jpeg", gfxtest::encodeJpeg(jpeg), 40, 28});
    jpeg.progressive = true;
    out.push_back({"ProgressiveJpeg", gfxtest::encodeJpeg(jpeg), 40, 28});
    return out;
}

// Whatever came back must be a whole bitmap within the limits.
void expectNullOrSound(const gfxtest::BitmapPtr& bitmap, const char* what, std::size_t at) {
    if (!bitmap) return;
    EXPECT_GT(bitmap->width, 0) << what << " " << at;
    EXPECT_GT(bitmap->height, 0) << what << " " << at;
    EXPECT_LE(bitmap->width, 10000);
    EXPECT_LE(bitmap->height, 10000);
    EXPECT_EQ(bitmap->pixels.size(), std::size_t(bitmap->width) * std::size_t(bitmap->height)) << what << " " << at;
}

class DamagedPicture : public ::testing::TestWithParam<Sample> {};

TEST_P(DamagedPicture, EveryTruncationGivesNullUntilThePictureIsComplete) {
    const Sample& sample = GetParam();
    ASSERT_NE(decodeBytes(sample.bytes), nullptr);
    // Starts at the full length, which the assertion above has shown to decode; the loop only
    // tries shorter files. For a file of 500 bytes a first success at 496 passes and one at 495
    // fails.
    std::size_t firstSuccess = sample.bytes.size();
    for (std::size_t length = 0; length < sample.bytes.size(); ++length) {
        const std::vector<std::uint8_t> cut(sample.bytes.begin(), sample.bytes.begin() + std::ptrdiff_t(length));
        // A small work buffer of 64 bytes makes the decoder refill often, so the data can run out
        // at many points of its work.
        const auto bitmap = decodeBytes(cut, 64);
        expectNullOrSound(bitmap, "cut", length);
        if (bitmap) {
            EXPECT_EQ(bitmap->width, sample.width);
            EXPECT_EQ(bitmap->height, sample.height);
            firstSuccess = std::min(firstSuccess, length);
        }
    }
    // Only the last few bytes (a GIF's trailer, a JPEG's end marker) may be missing from a decodable file.
    EXPECT_GE(firstSuccess + 4, sample.bytes.size());
}

TEST_P(DamagedPicture, FlippedBytesNeverCrash) {
    const Sample& sample = GetParam();
    std::mt19937 random(1234);
    for (std::size_t at = 0; at < sample.bytes.size(); ++at) {
        // Each byte is tried twice, once with all its bits inverted and once with a single random
        // bit flipped.
        for (std::uint8_t mask : {std::uint8_t(0xFF), std::uint8_t(1u << (random() % 8))}) {
            std::vector<std::uint8_t> damaged = sample.bytes;
            damaged[at] ^= mask;
            expectNullOrSound(decodeBytes(damaged, 1024), "flip", at);
        }
    }
}

TEST_P(DamagedPicture, RandomGarbageAfterTheHeaderNeverCrashes) {
    const Sample& sample = GetParam();
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> damaged = sample.bytes;
        // The first six bytes stay intact, so a GIF keeps its signature and the damage reaches the
        // code behind that check. The start is always a valid index, at most size - 1.
        const std::size_t from = 6 + random() % (damaged.size() - 6);
        const std::size_t count = 1 + random() % 16;
        // The run of 1 to 16 bytes is cut at the end of the file, so the length never changes.
        for (std::size_t i = from; i < std::min(damaged.size(), from + count); ++i) damaged[i] = std::uint8_t(random());
        expectNullOrSound(decodeBytes(damaged, 1024), "garbage", from);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedPicture, ::testing::ValuesIn(samples()),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
