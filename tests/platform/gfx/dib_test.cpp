// Bitmap resources (DIBs): every depth, both row orders, the larger headers, and malformed data.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "platform/image.h"
#include "test_support.h"

using namespace plat;

namespace {

using gfxtest::putLe16;
using gfxtest::putLe32;

// Builds bitmap resources byte by byte from a description and checks what decodeDib makes of them.
// A DibSpec goes through makeDib to become a byte vector, and decode turns that into a BitmapPtr
// whose rows are read as 5-6-5 pixels with row 0 at the top. The parameterised test works out each
// expected colour from its coordinates, while the other tests cover short palettes, bit-field
// masks, refused headers, the size limit and damaged input. The value callback must be set before
// makeDib runs, because it is called for each pixel.
struct DibSpec {
    std::int32_t width = 5;
    std::int32_t height = 3;  // negative: stored top-down
    std::uint16_t bits = 24;
    std::uint32_t headerSize = 40;
    std::uint32_t compression = 0;
    std::vector<Colour> palette;
    std::uint32_t coloursUsed = 0;           // 0 writes the full palette and says 0
    std::vector<std::uint32_t> masks;        // bit fields, after the header or inside it
    std::function<std::uint32_t(std::int32_t x, std::int32_t y)> value;  // index, or the packed pixel value
};

std::vector<std::uint8_t> makeDib(const DibSpec& s) {
    std::vector<std::uint8_t> out;
    const std::int32_t rows = s.height < 0 ? -s.height : s.height;
    putLe32(out, s.headerSize);
    putLe32(out, std::uint32_t(s.width));
    putLe32(out, std::uint32_t(s.height));
    putLe16(out, 1);
    putLe16(out, s.bits);
    putLe32(out, s.compression);
    for (int i = 0; i < 3; ++i) putLe32(out, 0);  // image size, resolution
    putLe32(out, s.coloursUsed);
    putLe32(out, 0);
    for (std::uint32_t m : s.masks) putLe32(out, m);
    // With a 40-byte header the masks have already grown the data to 52 bytes and nothing changes
    // here. With a 108 or 124-byte header the masks lie inside it, and zeros fill the rest, so the
    // palette starts at the right offset.
    out.resize(std::max<std::size_t>(out.size(), s.headerSize), 0);
    for (Colour c : s.palette) {
        out.push_back(blueOf(c));
        out.push_back(greenOf(c));
        out.push_back(redOf(c));
        out.push_back(0);
    }
    // Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // words, so 16 bytes of which 15 carry pixels.
    const std::size_t stride = (std::size_t(s.width) * s.bits + 31) / 32 * 4;
    for (std::int32_t i = 0; i < rows; ++i) {
        // Row i of the file is picture row i when stored top-down, otherwise row rows - 1 - i, so
        // value sees y counted from the top in both orders.
        const std::int32_t y = s.height < 0 ? i : rows - 1 - i;
        std::vector<std::uint8_t> line(stride, 0xA5);  // padding holds junk on purpose
        for (std::int32_t x = 0; x < s.width; ++x) {
            const std::uint32_t v = s.value(x, y);
            if (s.bits <= 8) {
                // Pixels are packed from the high bits down. At 4 bits, x = 1 starts at bit 4 of
                // byte 0 and gets shift 0, while x = 0 gets shift 4.
                const std::size_t bit = std::size_t(x) * s.bits;
                std::uint8_t& byte = line[bit / 8];
                const unsigned shift = unsigned(8 - s.bits - bit % 8);
                // The pixel's own bits are cleared first because the line starts out full of junk.
                // v is not masked, so a value too wide for the depth would spill into the pixel to
                // its left.
                byte = std::uint8_t((byte & ~(((1u << s.bits) - 1) << shift)) | (v << shift));
            } else {
                // The low byte goes first, so a packed value with blue in its low byte lands in
                // the file as blue, green, red.
                for (std::size_t k = 0; k < s.bits / 8u; ++k) line[std::size_t(x) * s.bits / 8 + k] = std::uint8_t(v >> (8 * k));
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

gfxtest::BitmapPtr decode(const std::vector<std::uint8_t>& bytes) {
    return gfxtest::BitmapPtr(decodeDib(bytes.data(), bytes.size()));
}

// Red rises and green falls by 16 per entry, so a wrong index shows up as a wrong colour. Entry 15
// is (240, 15, 75).
const std::vector<Colour> SixteenColours = [] {
    std::vector<Colour> p;
    for (std::uint8_t i = 0; i < 16; ++i) p.push_back(rgb(std::uint8_t(i * 16), std::uint8_t(255 - i * 16), std::uint8_t(i * 5)));
    return p;
}();

struct DepthCase {
    const char* name;
    std::uint16_t bits;
    std::int32_t width, height;
    std::uint32_t headerSize;
};
class DibDepth : public ::testing::TestWithParam<DepthCase> {};

TEST_P(DibDepth, EveryPixelComesOutInPlace) {
    const DepthCase c = GetParam();
    DibSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.bits = c.bits;
    spec.headerSize = c.headerSize;
    // 2, 16 or 256 palette entries for 1, 4 or 8 bits. Zero marks the depths that store colours
    // directly, and the code below branches on that.
    const std::uint32_t levels = c.bits <= 8 ? (1u << c.bits) : 0;
    // One bit takes just the first two colours. Eight bits takes all sixteen, and the loop then
    // adds entries 16 to 255 with their own index as red, so they stay distinct too.
    if (levels) spec.palette.assign(SixteenColours.begin(), SixteenColours.begin() + std::min<std::uint32_t>(levels, 16));
    while (spec.palette.size() < levels) spec.palette.push_back(rgb(std::uint8_t(spec.palette.size()), 0, 77));
    // Gives the colour that pixel (x, y) should have. At 4 bits, pixel (6, 4) has index (18 + 20)
    // % 16 = 6. For direct colours the channels simply wrap at 256, so x = 7 gives red 280 - 256 =
    // 24.
    const auto expected = [&](std::int32_t x, std::int32_t y) -> Colour {
        const std::uint32_t index = std::uint32_t(x * 3 + y * 5) % (levels ? levels : 256);
        if (levels) return spec.palette[index];
        return rgb(std::uint8_t(x * 40), std::uint8_t(y * 60), std::uint8_t(index));
    };
    // Encodes the same pattern as expected, in the form the file stores. The lambda holds
    // references to locals of this test, so makeDib must be called while they are alive.
    spec.value = [&](std::int32_t x, std::int32_t y) -> std::uint32_t {
        const Colour c2 = expected(x, y);
        if (levels) return std::uint32_t(x * 3 + y * 5) % levels;
        // Without bit fields a 16-bit pixel is 5-5-5: red from bit 10, green from bit 5, blue from
        // bit 0, top bit clear.
        if (c.bits == 16) return std::uint32_t((redOf(c2) >> 3) << 10 | (greenOf(c2) >> 3) << 5 | (blueOf(c2) >> 3));
        return std::uint32_t(blueOf(c2)) | std::uint32_t(greenOf(c2)) << 8 | std::uint32_t(redOf(c2)) << 16;
    };
    const auto bitmap = decode(makeDib(spec));
    ASSERT_NE(bitmap, nullptr);
    const std::int32_t rows = c.height < 0 ? -c.height : c.height;
    ASSERT_EQ(bitmap->width, c.width);
    ASSERT_EQ(bitmap->height, rows);
    for (std::int32_t y = 0; y < rows; ++y) {
        for (std::int32_t x = 0; x < c.width; ++x) {
            Colour want = expected(x, y);
            if (c.bits == 16) {  // five bits a channel, widened by repeating the top bits
                // Mirrors the loss in the 5-5-5 file: a channel of 60 keeps 56 and gets its top
                // three bits (1) back at the bottom, giving 57. Green needs this most, since the
                // target holds six bits of it.
                const auto five = [](std::uint8_t v) { return std::uint8_t((v & 0xF8) | (v >> 5)); };
                want = rgb(five(redOf(want)), five(greenOf(want)), five(blueOf(want)));
            }
            // A fatal assertion ends the test at the first wrong pixel instead of reporting each
            // one after it.
            ASSERT_EQ(bitmap->row(y)[x], toRgb565(want)) << x << "," << y;
        }
    }
}

// The sizes vary the row padding: 80 pixels of 8 bits and 88 of 24 bits fill whole words, whereas
// 13 pixels of 1 bit end inside a byte and 7 of 4 bits leave half a byte over.
INSTANTIATE_TEST_SUITE_P(
    Depths, DibDepth,
    ::testing::Values(DepthCase{"Mono", 1, 13, 4, 40}, DepthCase{"MonoTopDown", 1, 9, -3, 40},
                      DepthCase{"Nibbles", 4, 7, 5, 40}, DepthCase{"Bytes", 8, 80, 10, 40},
                      DepthCase{"BytesOdd", 8, 3, 3, 40}, DepthCase{"BytesV4", 8, 5, 2, 108},
                      DepthCase{"Sixteen", 16, 3, 2, 40}, DepthCase{"TrueColour", 24, 88, 10, 40},
                      DepthCase{"TrueColourOdd", 24, 5, 3, 40}, DepthCase{"TrueColourTopDownV5", 24, 5, -3, 124},
                      DepthCase{"ThirtyTwo", 32, 4, 3, 40}, DepthCase{"ThirtyTwoV5", 32, 4, -3, 124}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Dib, ShortPaletteLeavesHigherIndicesBlack) {
    DibSpec spec;
    spec.bits = 8;
    spec.palette = {rgb(255, 0, 0), rgb(0, 255, 0)};
    // The count also fixes where the pixels start: 40 + 2 * 4 = byte 48, not the 1064 that a full
    // palette of 256 would give.
    spec.coloursUsed = 2;
    spec.value = [](std::int32_t x, std::int32_t) { return std::uint32_t(x); };
    const auto bitmap = decode(makeDib(spec));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->row(0)[0], toRgb565(rgb(255, 0, 0)));
    EXPECT_EQ(bitmap->row(0)[1], toRgb565(rgb(0, 255, 0)));
    EXPECT_EQ(bitmap->row(0)[4], 0);
}

TEST(Dib, BitFieldsGiveTheirChannels) {
    DibSpec spec;
    spec.bits = 16;
    spec.compression = 3;
    // A reader that ignored the masks and assumed 5-5-5 would take 0x07E0 as full green plus the
    // lowest bit of red, so the second pixel would give it away.
    spec.masks = {0xF800, 0x07E0, 0x001F};  // 5-6-5
    spec.value = [](std::int32_t x, std::int32_t) { return x == 0 ? 0xF800u : x == 1 ? 0x07E0u : 0xFFFFu; };
    const auto bitmap = decode(makeDib(spec));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->row(0)[0], toRgb565(rgb(255, 0, 0)));
    EXPECT_EQ(bitmap->row(0)[1], toRgb565(rgb(0, 255, 0)));
    EXPECT_EQ(bitmap->row(0)[2], 0xFFFF);
}

TEST(Dib, MalformedDataGivesNull) {
    DibSpec good;
    good.bits = 8;
    good.palette = SixteenColours;
    good.coloursUsed = 16;
    good.value = [](std::int32_t x, std::int32_t y) { return std::uint32_t(x + y) % 16; };
    // The unchanged picture must decode, otherwise the null results below would prove nothing
    // about the single change each one makes.
    ASSERT_NE(decode(makeDib(good)), nullptr);
    // Changes the description and builds a fresh file from it, so header and data are produced
    // together.
    const auto variant = [&](const std::function<void(DibSpec&)>& change) {
        DibSpec s = good;
        change(s);
        return decode(makeDib(s));
    };
    // Overwrites four bytes of a finished file, low byte first, leaving the data as it was. Offset
    // 4 is the width and offset 8 the height.
    const auto patched = [&](std::size_t at, std::uint32_t value) {
        std::vector<std::uint8_t> bytes = makeDib(good);
        for (std::size_t k = 0; k < 4; ++k) bytes[at + k] = std::uint8_t(value >> (8 * k));
        return decode(bytes);
    };
    EXPECT_EQ(patched(4, 0), nullptr);                // no width
    EXPECT_EQ(patched(4, std::uint32_t(-4)), nullptr);  // negative width
    // Rows of 5 pixels take 8 bytes, so widths up to 8 would still fit. At 9 a row needs 12 bytes,
    // and three rows need 36 where 24 are present.
    EXPECT_EQ(patched(4, 9), nullptr);                // wider than the pixel data
    EXPECT_EQ(patched(8, 0), nullptr);                // no height
    EXPECT_EQ(patched(8, 0x80000000), nullptr);       // INT_MIN has no positive counterpart
    EXPECT_EQ(patched(8, 100000), nullptr);           // taller than any bitmap is allowed to be
    EXPECT_EQ(variant([](DibSpec& s) { s.bits = 2; }), nullptr);
    EXPECT_EQ(variant([](DibSpec& s) { s.compression = 1; }), nullptr);  // run-length coded
    EXPECT_EQ(variant([](DibSpec& s) { s.headerSize = 64; }), nullptr);
    EXPECT_EQ(variant([](DibSpec& s) { s.coloursUsed = 300; }), nullptr);
    // Four bytes an entry makes 2^32 bytes, which wraps to 0 in 32-bit arithmetic and would then
    // look like an empty palette.
    EXPECT_EQ(variant([](DibSpec& s) { s.coloursUsed = 0x40000000; }), nullptr);
    EXPECT_EQ(decodeDib(nullptr, 100), nullptr);
}

// The pixel count is checked against the decoded-size limit before anything is allocated for the pixels.
TEST(Dib, PicturesBeyondTheDecodedSizeLimitAreRefused) {
    const auto blank = [](std::int32_t w, std::int32_t h) {
        DibSpec s;
        s.width = w;
        s.height = h;
        // One bit a pixel keeps the files small: 2048 x 2048 takes 512 KB of pixel data.
        s.bits = 1;
        s.palette = {rgb(0, 0, 0), rgb(255, 255, 255)};
        s.value = [](std::int32_t, std::int32_t) { return 0u; };
        return makeDib(s);
    };
    // Pins the limit that the sizes below are built around. 2049 x 2048 exceeds it by one column,
    // and 16384 x 300 exceeds it although its height is modest.
    ASSERT_EQ(std::int64_t(2048) * 2048, MaxImagePixels);
    const auto atLimit = decode(blank(2048, 2048));
    ASSERT_NE(atLimit, nullptr);
    EXPECT_EQ(atLimit->width, 2048);
    EXPECT_EQ(decode(blank(2049, 2048)), nullptr);
    EXPECT_EQ(decode(blank(16384, 300)), nullptr);
}

TEST(Dib, EveryTruncationAndFlipIsSafe) {
    DibSpec spec;
    spec.bits = 4;
    spec.width = 11;
    spec.palette.assign(SixteenColours.begin(), SixteenColours.end());
    spec.value = [](std::int32_t x, std::int32_t y) { return std::uint32_t(x * y) % 16; };
    const std::vector<std::uint8_t> bytes = makeDib(spec);
    // The file is 40 + 64 + 3 * 8 = 128 bytes. Each row uses 6 of its 8 bytes, so even a cut that
    // loses nothing but the last padding must give null.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        EXPECT_EQ(decodeDib(bytes.data(), length), nullptr) << length;
    }
    // A fixed seed makes the same bits flip on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        std::vector<std::uint8_t> damaged = bytes;
        damaged[at] ^= std::uint8_t(1u << (random() % 8));
        const auto bitmap = decode(damaged);
        // Many flips still leave a valid picture, for example one in a pixel byte, so either
        // result is accepted as long as the pixel count agrees with the dimensions.
        if (bitmap) {
            EXPECT_EQ(bitmap->pixels.size(), std::size_t(bitmap->width) * std::size_t(bitmap->height));
        }
    }
}

}  // namespace
