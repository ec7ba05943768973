// Bitmap resources decoded into pictures and image lists.
#include <gtest/gtest.h>

#include "platform/data/resource_format.h"
#include "platform/gfx.h"
#include "platform/resources.h"
#include "sample_dib.h"

namespace {

using testing_support::sampleDib;

// Wraps a bitmap as resource 5 in a container of one entry and loads that as a module, from which
// the tests decode a picture or cut an image list. Id 6 stands for a missing resource. Pictures
// and lists are released by the tests themselves, before the module is freed.
plat::Module* moduleWithBitmap(std::vector<std::uint8_t> dib) {
    return plat::moduleFromBytes(
        plat::resfmt::writeContainer({{static_cast<std::uint16_t>(plat::ResType::Bitmap), 5, std::move(dib)}}));
}

TEST(BitmapResources, DecodeToRgb565TopRowFirst) {
    plat::Module* module = moduleWithBitmap(sampleDib());
    ASSERT_NE(module, nullptr);
    plat::Bitmap* bitmap = plat::loadBitmap(module, 5);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 3);
    EXPECT_EQ(bitmap->height, 2);
    constexpr std::uint16_t Blue = 0x001F, White = 0xFFFF;
    // Three pixels to a row: the first three are the top row, the last three the bottom one.
    EXPECT_EQ(bitmap->pixels, (std::vector<std::uint16_t>{Blue, White, White, Blue, White, Blue}));
    plat::deleteBitmap(bitmap);
    EXPECT_EQ(plat::loadBitmap(module, 6), nullptr);
    plat::freeLibrary(module);
}

TEST(BitmapResources, CutIntoAnImageList) {
    plat::Module* module = moduleWithBitmap(sampleDib());
    plat::ImageList* list = plat::imageListFromBitmapResource(module, 5, 1, 0, plat::rgb(0, 0, 0));
    ASSERT_NE(list, nullptr);
    // Images one pixel wide, cut from a picture three wide, make three.
    EXPECT_EQ(plat::imageListCount(list), 3);
    plat::destroyImageList(list);
    EXPECT_EQ(plat::imageListFromBitmapResource(module, 6, 1, 0, 0), nullptr);
    plat::freeLibrary(module);
}

TEST(BitmapResources, ADamagedBitmapGivesNothing) {
    auto dib = sampleDib();
    // Dropping three bytes from the end leaves the header whole but the pixel data too short, and
    // both loaders must refuse it.
    dib.resize(dib.size() - 3);
    plat::Module* module = moduleWithBitmap(dib);
    EXPECT_EQ(plat::loadBitmap(module, 5), nullptr);
    EXPECT_EQ(plat::imageListFromBitmapResource(module, 5, 1, 0, 0), nullptr);
    plat::freeLibrary(module);
}

}  // namespace
