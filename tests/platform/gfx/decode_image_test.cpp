// GIF and JPEG decoding of good files: colours, interlacing, colour maps, limits and the byte supplier.
#include <gtest/gtest.h>

#include <algorithm>

#include "encoders.h"
#include "platform/image.h"
#include "test_support.h"

using namespace plat;
using gfxtest::decodeBytes;

namespace {

// Encodes generated pictures, decodes them and compares the pixels as RGB565. GIF keeps palette
// indices exactly, so its pictures must match pixel for pixel, while JPEG colours get a tolerance.
// Most tests go through decodeBytes, whose optional arguments set the work buffer size, the
// largest width and height, and a feed that records the requests. Two tests fill in a
// DecodeRequest by hand to leave parts out or to supply false counts.
const std::vector<Colour> Palette{rgb(0, 0, 0), rgb(255, 0, 254), rgb(255, 255, 0), rgb(10, 200, 30)};

// A picture whose rows all differ, so a row out of place shows.
gfxtest::GifSpec patternGif(std::int32_t w, std::int32_t h) {
    gfxtest::GifSpec spec;
    spec.width = w;
    spec.height = h;
    spec.palette = Palette;
    for (std::int32_t y = 0; y < h; ++y) {
        // The index steps every three pixels and the modulo keeps it within the four colours. Row
        // 0 starts with 0, row 1 with 7 % 4 = 3 and row 2 with 14 % 4 = 2.
        for (std::int32_t x = 0; x < w; ++x) spec.indices.push_back(std::uint8_t((x / 3 + y * 7 + y / 5) % 4));
    }
    return spec;
}

void expectPicture(const Bitmap& bitmap, const gfxtest::GifSpec& spec, const std::vector<Colour>& palette) {
    // The size is asserted first because the loops below index the bitmap by the spec's size. A
    // failed assertion leaves only this helper, not the test that called it.
    ASSERT_EQ(bitmap.width, spec.width);
    ASSERT_EQ(bitmap.height, spec.height);
    for (std::int32_t y = 0; y < spec.height; ++y) {
        for (std::int32_t x = 0; x < spec.width; ++x) {
            const std::uint8_t index = spec.indices[std::size_t(y * spec.width + x)];
            ASSERT_EQ(bitmap.row(y)[x], toRgb565(palette[index])) << x << "," << y;
        }
    }
}

gfxtest::JpegSpec quarters(std::int32_t w, std::int32_t h) {
    gfxtest::JpegSpec spec;
    spec.width = w;
    spec.height = h;
    // The sizes are captured by value because the function is called by the encoder after
    // quarters() has returned.
    spec.pixel = [w, h](std::int32_t x, std::int32_t y) {
        if (y < h / 2) return x < w / 2 ? rgb(255, 0, 0) : rgb(0, 255, 0);
        return x < w / 2 ? rgb(0, 0, 255) : rgb(255, 255, 255);
    };
    return spec;
}

void expectNear(std::uint16_t pixel, Colour want, int tolerance) {
    // RGB565 drops the low bits of each channel, so the tolerance has to cover that as well as the
    // JPEG loss.
    const Colour got = fromRgb565(pixel);
    EXPECT_NEAR(redOf(got), redOf(want), tolerance);
    EXPECT_NEAR(greenOf(got), greenOf(want), tolerance);
    EXPECT_NEAR(blueOf(got), blueOf(want), tolerance);
}

TEST(DecodeGif, PaletteColoursBecomeRgb565) {
    const auto spec = patternGif(24, 40);
    const auto bitmap = decodeBytes(gfxtest::encodeGif(spec));
    ASSERT_NE(bitmap, nullptr);
    expectPicture(*bitmap, spec, Palette);
}

TEST(DecodeGif, InterlacedRowsLandInPlace) {
    // GIF stores interlaced rows in four passes, starting at rows 0, 4, 2 and 1. Height 1 fills
    // only the first pass, 2 adds the last, 3 the third and 5 the second; 9 gives the first pass a
    // second row.
    for (std::int32_t height : {1, 2, 3, 5, 8, 9, 17, 40}) {
        auto spec = patternGif(10, height);
        spec.interlaced = true;
        const auto bitmap = decodeBytes(gfxtest::encodeGif(spec));
        ASSERT_NE(bitmap, nullptr) << height;
        expectPicture(*bitmap, spec, Palette);
    }
}

TEST(DecodeGif, LocalColourMapWinsOverTheGlobalOne) {
    auto spec = patternGif(12, 6);
    // The global map stays in the file with different colours, so using the wrong one shows at
    // once.
    spec.localPalette = {rgb(1, 2, 3), rgb(200, 100, 50), rgb(0, 255, 255), rgb(128, 128, 128)};
    const auto bitmap = decodeBytes(gfxtest::encodeGif(spec));
    ASSERT_NE(bitmap, nullptr);
    expectPicture(*bitmap, spec, spec.localPalette);
}

TEST(DecodeGif, TransparentIndexKeepsItsPaletteColour) {
    auto spec = patternGif(12, 6);
    spec.transparentIndex = 1;  // the magenta the game uses as its own transparent colour
    const auto bitmap = decodeBytes(gfxtest::encodeGif(spec));
    ASSERT_NE(bitmap, nullptr);
    expectPicture(*bitmap, spec, Palette);
    // Palette entry 1 has blue 254, which becomes 31 in five bits, the same as 255 would, hence
    // 0xF81F. The count makes sure that the picture really contains the transparent index.
    EXPECT_GT(gfxtest::countPixels(*bitmap, 0xF81F), 0);
}

TEST(DecodeGif, ImageSmallerThanTheScreenSitsOnTheBackground) {
    auto spec = patternGif(4, 3);
    spec.screenWidth = 10;
    spec.screenHeight = 8;
    spec.left = 5;
    spec.top = 2;
    spec.backgroundIndex = 2;
    const auto bitmap = decodeBytes(gfxtest::encodeGif(spec));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 10);
    EXPECT_EQ(bitmap->height, 8);
    EXPECT_EQ(bitmap->row(0)[0], toRgb565(Palette[2]));
    EXPECT_EQ(bitmap->row(2)[5], toRgb565(Palette[spec.indices[0]]));
    // Index 11 is the last pixel of the 4 x 3 image, at (3, 2), which the offset of (5, 2) moves
    // to column 8, row 4. The row below it is background again.
    EXPECT_EQ(bitmap->row(4)[8], toRgb565(Palette[spec.indices[11]]));
    EXPECT_EQ(bitmap->row(5)[5], toRgb565(Palette[2]));
}

TEST(DecodeJpeg, ColoursComeThroughWithinJpegLoss) {
    const auto bitmap = decodeBytes(gfxtest::encodeJpeg(quarters(32, 24)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 32);
    EXPECT_EQ(bitmap->height, 24);
    // The quarters meet at x = 16 and y = 12. The points tested lie well inside them, where the
    // colours of a neighbour do not bleed in.
    expectNear(bitmap->row(4)[4], rgb(255, 0, 0), 24);
    expectNear(bitmap->row(4)[28], rgb(0, 255, 0), 24);
    expectNear(bitmap->row(20)[4], rgb(0, 0, 255), 24);
    expectNear(bitmap->row(20)[28], rgb(255, 255, 255), 24);
}

TEST(DecodeJpeg, GreyscaleAndProgressiveFilesDecode) {
    auto grey = quarters(16, 16);
    grey.greyscale = true;
    // The expected grey is the green value itself. A weighted luminance of this colour would be
    // about 75, far outside the tolerance of 8.
    grey.pixel = [](std::int32_t, std::int32_t) { return rgb(0, 128, 0); };
    const auto greyBitmap = decodeBytes(gfxtest::encodeJpeg(grey));
    ASSERT_NE(greyBitmap, nullptr);
    expectNear(greyBitmap->row(8)[8], rgb(128, 128, 128), 8);

    auto progressive = quarters(40, 30);
    progressive.progressive = true;
    const auto progressiveBitmap = decodeBytes(gfxtest::encodeJpeg(progressive));
    ASSERT_NE(progressiveBitmap, nullptr);
    // Height 30 is not a multiple of eight, so row 25 lies in a last row of blocks that is only
    // partly visible.
    expectNear(progressiveBitmap->row(25)[35], rgb(255, 255, 255), 24);
}

TEST(DecodeImage, SupplierIsAskedInPiecesNoLargerThanTheWorkBuffer) {
    const auto gif = gfxtest::encodeGif(patternGif(24, 480));
    const auto jpeg = gfxtest::encodeJpeg(quarters(240, 28));
    // The sizes 5, 6 and 7 lie around the six bytes of the GIF signature, and 1 forces a refill
    // for every byte.
    for (std::uint32_t size : {1u, 5u, 6u, 7u, 64u, 1024u}) {
        for (const auto* bytes : {&gif, &jpeg}) {
            gfxtest::MemoryFeed feed;
            const auto bitmap = decodeBytes(*bytes, size, 10000, 10000, &feed);
            EXPECT_NE(bitmap, nullptr) << "buffer " << size;
            // Equality also catches a decoder that never offers its whole buffer to the supplier.
            EXPECT_EQ(feed.largestRequest, size);
        }
    }
}

TEST(DecodeImage, PicturesBeyondTheLimitsAreRefused) {
    const auto gif = gfxtest::encodeGif(patternGif(24, 48));
    const auto jpeg = gfxtest::encodeJpeg(quarters(32, 24));
    // Each refusal is one pixel short on one side, with the other side left wide open; a limit
    // equal to the picture's own size is accepted.
    EXPECT_EQ(decodeBytes(gif, 1024, 23, 10000), nullptr);
    EXPECT_EQ(decodeBytes(gif, 1024, 10000, 47), nullptr);
    EXPECT_NE(decodeBytes(gif, 1024, 24, 48), nullptr);
    EXPECT_EQ(decodeBytes(jpeg, 1024, 31, 10000), nullptr);
    EXPECT_EQ(decodeBytes(jpeg, 1024, 10000, 23), nullptr);
    EXPECT_NE(decodeBytes(jpeg, 1024, 32, 24), nullptr);
}

// Within the caller's side limits, a picture of more than MaxImagePixels is refused from its header.
TEST(DecodeImage, PicturesBeyondTheDecodedSizeLimitAreRefused) {
    // Only the screen is large while the image stays 4 x 4, so the file is tiny and the limit is
    // seen to apply to the screen, which sets the bitmap's size.
    gfxtest::GifSpec bigScreen = patternGif(4, 4);
    bigScreen.screenWidth = 2048;
    bigScreen.screenHeight = 2048;
    const gfxtest::BitmapPtr atLimit = decodeBytes(gfxtest::encodeGif(bigScreen), 1024, 10000, 10000);
    ASSERT_NE(atLimit, nullptr);
    EXPECT_EQ(atLimit->width * atLimit->height, MaxImagePixels);
    bigScreen.screenWidth = 4096;
    EXPECT_EQ(decodeBytes(gfxtest::encodeGif(bigScreen), 1024, 10000, 10000), nullptr);

    gfxtest::JpegSpec wide;
    // 4100 x 1024 is 4198400 pixels, just over the 2048 x 2048 = 4194304 accepted above, while
    // 4096 x 1024 hits that number exactly.
    wide.width = 4100;
    wide.height = 1024;
    wide.quality = 10;
    wide.pixel = [](std::int32_t, std::int32_t) { return rgb(0, 0, 0); };
    EXPECT_EQ(decodeBytes(gfxtest::encodeJpeg(wide), 1024, 10000, 10000), nullptr);
    wide.width = 4096;
    EXPECT_NE(decodeBytes(gfxtest::encodeJpeg(wide), 1024, 10000, 10000), nullptr);
}

TEST(DecodeImage, UnknownOrMissingDataGivesNull) {
    // The inputs run from no data and a signature cut short, through a GIF version that does not
    // exist and a PNG signature, to a JPEG start marker alone or followed directly by the end
    // marker.
    EXPECT_EQ(decodeBytes({}), nullptr);
    EXPECT_EQ(decodeBytes({'G', 'I', 'F'}), nullptr);
    EXPECT_EQ(decodeBytes({'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0}), nullptr);
    EXPECT_EQ(decodeBytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), nullptr);
    EXPECT_EQ(decodeBytes({0xFF, 0xD8}), nullptr);
    EXPECT_EQ(decodeBytes({0xFF, 0xD8, 0xFF, 0xD9}), nullptr);

    DecodeRequest request;  // no supplier, no buffer
    EXPECT_EQ(decodeImage(request), nullptr);
    std::uint8_t work[16];
    // Now there is a buffer but still no supplier, which must give null as well.
    request.workBuffer = work;
    request.workBufferSize = sizeof work;
    EXPECT_EQ(decodeImage(request), nullptr);
}

// A supplier that claims more bytes than it was offered must not make the decoder read past the buffer.
TEST(DecodeImage, SupplierOverclaimingIsNotBelieved) {
    const auto gif = gfxtest::encodeGif(patternGif(8, 8));
    struct Liar {
        const std::vector<std::uint8_t>* data;
        std::size_t position;
        // The supplier is a plain function pointer, so its state travels through user.
        static std::uint32_t supply(std::uint8_t* buffer, std::uint32_t maximum, void* user) {
            auto* self = static_cast<Liar*>(user);
            const std::size_t n = std::min<std::size_t>(maximum, self->data->size() - self->position);
            std::copy_n(self->data->begin() + std::ptrdiff_t(self->position), n, buffer);
            self->position += n;
            // With 16 bytes offered it claims 64, even when the last piece is shorter. Zero is
            // still returned at the end of the data, so the decoder can see that the input is
            // over.
            return n ? maximum * 4 : 0;
        }
    } liar{&gif, 0};
    std::vector<std::uint8_t> work(16);
    DecodeRequest request;
    request.workBuffer = work.data();
    request.workBufferSize = 16;
    request.supply = Liar::supply;
    request.user = &liar;
    // The smart pointer takes over the bitmap that decodeImage returns, so it is released even if
    // an assertion ends the test early.
    const gfxtest::BitmapPtr bitmap(decodeImage(request));
    // The extra claimed bytes are stale buffer contents after the picture's end, which the decoder never needs.
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 8);
}

}  // namespace
