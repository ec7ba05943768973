// Image lists: cutting strips into pictures and drawing them with black or magenta as the transparent colour.
#include <gtest/gtest.h>

#include "platform/gfx.h"
#include "test_support.h"

using namespace plat;
using gfxtest::Canvas;

namespace {

// Checks how image lists are filled from strips and which pixels they draw. strip makes pictures
// with a frame of a chosen colour and an inside value that tells them apart, so a test can see
// both whether the frame was hidden and which picture was drawn. The drawing tests paint onto a
// Canvas filled with this value, which differs from the frame and inside values used, so untouched
// pixels can be recognised. The tests destroy each list they create successfully.
constexpr std::uint16_t Ground = 0x1234;

// A strip of `count` pictures w x h: picture i has a frame of colour `edge` and an inside of value 100 + i.
Bitmap strip(std::int32_t count, std::int32_t w, std::int32_t h, std::uint16_t edge) {
    Bitmap bitmap(count * w, h);
    for (std::int32_t y = 0; y < h; ++y) {
        for (std::int32_t x = 0; x < count * w; ++x) {
            // With w = 8, x = 17 is column 1 of picture 2, so away from the top and bottom rows it
            // gets the value 102.
            const std::int32_t lx = x % w;
            const bool border = lx == 0 || y == 0 || lx == w - 1 || y == h - 1;
            bitmap.row(y)[x] = border ? edge : std::uint16_t(100 + x / w);
        }
    }
    return bitmap;
}

TEST(ImageList, CutsABitmapIntoPicturesOfTheListsWidth) {
    ImageList* list = createImageList(8, 10, true, 1, 0);
    ASSERT_NE(list, nullptr);
    const Bitmap three = strip(3, 8, 10, 0);
    // The result is the index of the first picture added: 0 for this strip of 24 / 8 = 3 pictures,
    // then 3 for the next bitmap.
    EXPECT_EQ(addToImageList(list, &three, 0), 0);
    EXPECT_EQ(imageListCount(list), 3);
    const Bitmap one = strip(1, 8, 10, 0);
    EXPECT_EQ(addToImageList(list, &one, 0), 3);  // exactly the list's size: one picture
    // One is a column too narrow and the other a row too low for 8 x 10. Refused bitmaps return -1
    // and must leave the count at 4.
    const Bitmap narrow(7, 10), low(8, 9);
    EXPECT_EQ(addToImageList(list, &narrow, 0), -1);
    EXPECT_EQ(addToImageList(list, &low, 0), -1);
    EXPECT_EQ(addToImageList(list, nullptr, 0), -1);
    EXPECT_EQ(imageListCount(list), 4);
    destroyImageList(list);
    EXPECT_EQ(createImageList(0, 5, true, 1, 1), nullptr);
    EXPECT_EQ(imageListCount(nullptr), 0);
}

struct MaskCase {
    const char* name;
    Colour maskColour;
    Colour framePixel;  // the colour the strip's frame really has
    bool hidden;
};
class TransparentColour : public ::testing::TestWithParam<MaskCase> {};

TEST_P(TransparentColour, PixelsOfTheMaskColourAreNotDrawn) {
    const MaskCase c = GetParam();
    const Bitmap pictures = strip(2, 6, 5, toRgb565(c.framePixel));
    ImageList* list = imageListFromBitmap(pictures, 6, 2, c.maskColour);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(imageListCount(list), 2);
    Canvas canvas(20, 20, Ground);
    // Picture 1 covers x 3 to 8 and y 4 to 8, so (3, 4) is a frame corner, (4, 5) the first inside
    // pixel and (9, 4) just past the right edge.
    EXPECT_TRUE(drawImageListItem(list, 1, canvas.dc, 3, 4));
    EXPECT_EQ(canvas.at(3, 4), c.hidden ? Ground : toRgb565(c.framePixel));
    EXPECT_EQ(canvas.at(4, 5), 101);  // the inside of picture 1 always shows
    EXPECT_EQ(canvas.at(9, 4), Ground);
    // A 6 x 5 picture without its frame is 4 x 3 = 12 pixels.
    EXPECT_EQ(gfxtest::countPixels(canvas.bitmap, 101), 12);
    destroyImageList(list);
}

// The magenta cases turn on 5-6-5 precision. In their top 5, 6 and 5 bits, (250, 2, 249) and (255,
// 0, 254) are both 31, 0, 31, whereas a green of 8 leaves 2 and stays visible. The last case has a
// black frame, so it also shows that having no mask colour is not the same as masking black.
INSTANTIATE_TEST_SUITE_P(
    Colours, TransparentColour,
    ::testing::Values(MaskCase{"BlackOnBlack", 0, 0, true}, MaskCase{"BlackOnGrey", 0, rgb(90, 90, 90), false},
                      MaskCase{"MagentaExact", 0xFE00FF, rgb(255, 0, 254), true},
                      MaskCase{"MagentaFullBlue", 0xFE00FF, rgb(255, 0, 255), true},
                      MaskCase{"MagentaDecodedBelow", 0xFE00FF, rgb(250, 2, 249), true},
                      MaskCase{"NotQuiteMagenta", 0xFE00FF, rgb(255, 8, 255), false},
                      MaskCase{"NoMaskColour", 0xFFFFFFFF, 0, false}),
    [](const auto& test) { return std::string(test.param.name); });

// The frame is black and the mask argument is 0, the pair that hides the frame in a masked list.
// Here the black corner must be drawn.
TEST(ImageList, UnmaskedListDrawsEveryPixel) {
    ImageList* list = createImageList(6, 5, false, 1, 0);
    const Bitmap picture = strip(1, 6, 5, 0);
    ASSERT_EQ(addToImageList(list, &picture, 0), 0);
    Canvas canvas(10, 10, Ground);
    drawImageListItem(list, 0, canvas.dc, 0, 0);
    EXPECT_EQ(canvas.at(0, 0), 0);
    destroyImageList(list);
}

TEST(ImageList, DrawingIsCutAtTheContextAndBadIndicesFail) {
    const Bitmap pictures = strip(2, 6, 5, 0);
    ImageList* list = imageListFromBitmap(pictures, 6, 2, 0);
    Canvas canvas(10, 10, Ground);
    EXPECT_TRUE(drawImageListItem(list, 0, canvas.dc, -3, 7));
    // The black frame is hidden, so only the inside leaves ink: x -2 to 1 and y 8 to 10. The 10 x
    // 10 canvas cuts that to x 0 to 1 and y 8 to 9, and the rectangle's right and bottom lie one
    // past the last pixel.
    EXPECT_EQ(gfxtest::inkBounds(canvas.bitmap, Ground), (Rect{0, 8, 2, 10}));
    EXPECT_FALSE(drawImageListItem(list, 2, canvas.dc, 0, 0));
    EXPECT_FALSE(drawImageListItem(list, -1, canvas.dc, 0, 0));
    EXPECT_FALSE(drawImageListItem(nullptr, 0, canvas.dc, 0, 0));
    EXPECT_EQ(imageListFromBitmap(pictures, 0, 1, 0), nullptr);
    // The strip is 12 pixels wide, so a width of 13 does not give even one whole picture.
    EXPECT_EQ(imageListFromBitmap(pictures, 13, 1, 0), nullptr);
    destroyImageList(list);
}

}  // namespace
