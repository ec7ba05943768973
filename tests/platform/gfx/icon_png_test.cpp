// Icons (DIB images with AND masks, 32-bit alpha, PNG images) and PNG writing.
#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <filesystem>

#include "platform/image.h"
#include "test_support.h"

using namespace plat;

namespace {

using gfxtest::putLe16;
using gfxtest::putLe32;

// Builds icon files in memory and checks which image decodeIcon picks and where its alpha comes
// from, then checks that writePng produces a file libpng can read back. iconDib and pngOf make
// single images, iconFile puts a directory in front of them, and the Icon fixture holds one file
// with three images for its tests. Expected pixels are packed with red in the lowest byte and
// alpha in the highest, the same form the decoded images are compared in.
constexpr std::uint32_t rgbaOf(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
    return std::uint32_t(r) | std::uint32_t(g) << 8 | std::uint32_t(b) << 16 | std::uint32_t(a) << 24;
}

// An icon image as a DIB: header with doubled height, palette (4 bits) or BGRA (32 bits), then the AND mask.
// Pixel (x, y) has colour index (x + y) % 16 or colour (x * 8, y * 8, 200, alpha x * 8); the AND mask hides the
// pixels with x < y.
std::vector<std::uint8_t> iconDib(std::int32_t size, std::uint16_t bits) {
    std::vector<std::uint8_t> out;
    putLe32(out, 40);
    putLe32(out, std::uint32_t(size));
    putLe32(out, std::uint32_t(size * 2));
    putLe16(out, 1);
    putLe16(out, bits);
    // Compression, image size, both resolutions and the two colour counts. A used count of zero
    // means the full palette, 16 entries at 4 bits.
    for (int i = 0; i < 6; ++i) putLe32(out, 0);
    if (bits == 4) {
        // Written low byte first, this becomes blue, green, red, zero. Entry 4 is stored as 191,
        // 0, 64, 0.
        for (std::uint32_t i = 0; i < 16; ++i) putLe32(out, (i * 16) << 16 | (255 - i * 16));  // red i*16, blue 255 - i*16
    }
    const std::size_t stride = (std::size_t(size) * bits + 31) / 32 * 4;
    // Rows run from the bottom up, as the positive height in the header says. The mask below
    // follows the same order.
    for (std::int32_t y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> line(stride, 0);
        for (std::int32_t x = 0; x < size; ++x) {
            if (bits == 4) {
                // The left pixel of each pair takes the upper half of the byte. The line starts as
                // zeros, so or-ing is enough.
                line[std::size_t(x) / 2] |= std::uint8_t(((x + y) % 16) << (x % 2 ? 0 : 4));
            } else {
                const std::size_t at = std::size_t(x) * 4;
                line[at] = 200;
                line[at + 1] = std::uint8_t(y * 8);
                // The factor 8 keeps coordinates up to 31 within a byte: 31 * 8 = 248.
                line[at + 2] = std::uint8_t(x * 8);
                line[at + 3] = std::uint8_t(x * 8);
            }
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    // The mask has one bit a pixel and its own padding: 16 pixels need 2 bytes, and the row is
    // filled up to 4.
    const std::size_t maskStride = (std::size_t(size) + 31) / 32 * 4;
    for (std::int32_t y = size - 1; y >= 0; --y) {
        std::vector<std::uint8_t> line(maskStride, 0);
        for (std::int32_t x = 0; x < size; ++x) {
            // A set bit hides the pixel, and the leftmost pixel is the top bit. Pixel (1, 3) sets
            // 0x40 in the first byte of its row.
            if (x < y) line[std::size_t(x) / 8] |= std::uint8_t(0x80 >> (x % 8));
        }
        out.insert(out.end(), line.begin(), line.end());
    }
    return out;
}

// Makes a square PNG of a single colour, so a test may look at any pixel.
std::vector<std::uint8_t> pngOf(std::int32_t size, std::uint32_t colour) {
    std::vector<std::uint32_t> pixels(std::size_t(size * size), colour);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(size);
    image.height = png_uint_32(size);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t length = 0;
    // With no buffer, libpng only reports the size needed in length. The second call does the
    // writing, and the resize trims the vector to what was really used.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &length, 0, pixels.data(), 0, nullptr));
    std::vector<std::uint8_t> out(length);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &length, 0, pixels.data(), 0, nullptr));
    out.resize(length);
    return out;
}

// size and bits go into the directory as given and are not compared with bytes, so a test can pair
// a good entry with damaged data.
struct IconEntry {
    std::int32_t size;
    std::uint16_t bits;
    std::vector<std::uint8_t> bytes;
};

std::vector<std::uint8_t> iconFile(const std::vector<IconEntry>& entries) {
    std::vector<std::uint8_t> out;
    putLe16(out, 0);
    putLe16(out, 1);
    putLe16(out, std::uint32_t(entries.size()));
    // Image data begins after the 6-byte header and 16 bytes for each entry. In the fixture that
    // is 54, and the first image is 40 + 64 + 128 + 64 = 296 bytes long, so the second starts at
    // 350.
    std::uint32_t offset = std::uint32_t(6 + 16 * entries.size());
    for (const IconEntry& e : entries) {
        // The directory has one byte for each dimension, so 256 does not fit and is written as 0.
        out.push_back(std::uint8_t(e.size == 256 ? 0 : e.size));
        out.push_back(std::uint8_t(e.size == 256 ? 0 : e.size));
        out.push_back(e.bits == 4 ? 16 : 0);
        out.push_back(0);
        putLe16(out, 1);
        putLe16(out, e.bits);
        putLe32(out, std::uint32_t(e.bytes.size()));
        putLe32(out, offset);
        offset += std::uint32_t(e.bytes.size());
    }
    for (const IconEntry& e : entries) out.insert(out.end(), e.bytes.begin(), e.bytes.end());
    return out;
}

class Icon : public ::testing::Test {
protected:
    // Built anew for each test. The sizes differ so that the requested size alone decides which
    // kind of image is read.
    std::vector<std::uint8_t> file = iconFile({{16, 4, iconDib(16, 4)},
                                               {32, 32, iconDib(32, 32)},
                                               {48, 32, pngOf(48, rgbaOf(1, 2, 3, 128))}});
    RgbaImage image;
};

TEST_F(Icon, PaletteImageTakesItsAlphaFromTheAndMask) {
    ASSERT_TRUE(decodeIcon(file.data(), file.size(), 20, image));  // 16 is nearest
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    ASSERT_EQ(image.pixels.size(), 256u);
    EXPECT_EQ(image.pixels[0], rgbaOf(0, 0, 255, 255));                           // (0, 0): index 0, shown
    // A masked pixel keeps its palette colour, and only its alpha becomes 0.
    EXPECT_EQ(image.pixels[3 * 16 + 1], rgbaOf(64, 0, 191, 0));                   // (1, 3): index 4, masked
    EXPECT_EQ(image.pixels[2 * 16 + 5], rgbaOf(7 * 16, 0, 255 - 7 * 16, 255));  // (5, 2): index 7, shown
}

TEST_F(Icon, ThirtyTwoBitImageKeepsItsOwnAlpha) {
    ASSERT_TRUE(decodeIcon(file.data(), file.size(), 32, image));
    ASSERT_EQ(image.width, 32);
    // Pixel (10, 5) is not hidden by the mask, so alpha taken from the mask would be 255. The
    // value 10 * 8 = 80 shows that it came from the pixel itself.
    EXPECT_EQ(image.pixels[5 * 32 + 10], rgbaOf(80, 40, 200, 80));
}

TEST_F(Icon, PngImageIsRead) {
    // 48 is nearest to 64, being 16 away where 32 is 32 away. The colour must come back as 1, 2,
    // 3, not scaled by its alpha of 128.
    ASSERT_TRUE(decodeIcon(file.data(), file.size(), 64, image));
    ASSERT_EQ(image.width, 48);
    EXPECT_EQ(image.pixels[100], rgbaOf(1, 2, 3, 128));
}

TEST_F(Icon, UnreadableEntryGivesWayToTheNextNearest) {
    std::vector<std::uint8_t> broken = pngOf(48, 0);
    // 40 bytes keep the PNG signature and the header chunk, which end at byte 33, but no pixel
    // data. The entry still looks like a PNG and fails only when it is read.
    broken.resize(40);
    const auto withBrokenPng = iconFile({{16, 4, iconDib(16, 4)}, {48, 32, broken}});
    ASSERT_TRUE(decodeIcon(withBrokenPng.data(), withBrokenPng.size(), 48, image));
    EXPECT_EQ(image.width, 16);
}

TEST_F(Icon, MalformedFilesAreRefusedSafely) {
    EXPECT_FALSE(decodeIcon(nullptr, 0, 16, image));
    // One byte short of the 6-byte file header.
    EXPECT_FALSE(decodeIcon(file.data(), 5, 16, image));
    std::vector<std::uint8_t> cursor = file;
    cursor[2] = 2;  // a cursor file, not an icon
    EXPECT_FALSE(decodeIcon(cursor.data(), cursor.size(), 16, image));
    for (std::size_t length = 0; length < file.size(); length += 7) {
        RgbaImage out;
        // A shortened file may still decode, since the 16-pixel image ends at byte 350 and can be
        // whole while later ones are cut. So only the pixel count is checked. The step of 7 limits
        // the number of runs.
        if (decodeIcon(file.data(), length, 16, out)) {
            EXPECT_EQ(out.pixels.size(), std::size_t(out.width) * std::size_t(out.height)) << length;
        }
    }
    // Covers the header and the three directory entries, inverting one byte at a time, so sizes,
    // lengths and offsets all go wrong in turn.
    for (std::size_t at = 0; at < 6 + 16 * 3; ++at) {
        std::vector<std::uint8_t> damaged = file;
        damaged[at] ^= 0xFF;
        RgbaImage out;
        if (decodeIcon(damaged.data(), damaged.size(), 16, out)) {
            EXPECT_EQ(out.pixels.size(), std::size_t(out.width) * std::size_t(out.height)) << at;
        }
    }
}

TEST(WritePng, WritesTheBitmapAsEightBitRgb) {
    Bitmap bitmap(3, 2);
    const std::vector<Colour> colours{rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255),
                                      rgb(255, 255, 255), rgb(0, 0, 0), rgb(255, 0, 254)};
    for (std::size_t i = 0; i < colours.size(); ++i) bitmap.pixels[i] = toRgb565(colours[i]);
    // The process id keeps test runs going on at the same time from writing to the same file.
    const auto path = std::filesystem::temp_directory_path() / ("quorble_gfx_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(writePng(bitmap, path.string()));

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.string().c_str()));
    EXPECT_EQ(image.width, 3u);
    EXPECT_EQ(image.height, 2u);
    // The format is looked at before it is replaced below, because here it still describes the
    // file and not the layout asked for.
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_COLOR, PNG_FORMAT_FLAG_COLOR);
    EXPECT_EQ(image.format & PNG_FORMAT_FLAG_ALPHA, 0u);
    image.format = PNG_FORMAT_RGB;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, so pixel i starts at byte 3 * i.
    ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
    std::filesystem::remove(path);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // The bitmap holds 5-6-5 pixels, so the file can only contain what survives that
        // conversion. The expected colour takes the same round trip instead of being compared with
        // the original, such as a blue of 254.
        const Colour c = fromRgb565(toRgb565(colours[i]));
        EXPECT_EQ(pixels[3 * i], redOf(c));
        EXPECT_EQ(pixels[3 * i + 1], greenOf(c));
        EXPECT_EQ(pixels[3 * i + 2], blueOf(c));
    }
}

// Each call has one reason to fail: the first has no pixels, the second has pixels but a folder
// that should not exist.
TEST(WritePng, FailsForAnEmptyBitmapOrAnUnwritablePath) {
    EXPECT_FALSE(writePng(Bitmap{}, "/tmp/quorble_never.png"));
    EXPECT_FALSE(writePng(Bitmap(2, 2), "/nonexistent-folder/quorble/x.png"));
}

}  // namespace
