// Bitmap resources decoded into pictures and image lists.
#include <gtest/gtest.h>

#include "platform/data/byte_io.h"
#include "platform/data/resource_format.h"
#include "platform/gfx.h"
#include "platform/resources.h"

namespace {

// A 3 x 2 DIB, 8 bits per pixel, palette 0 blue and 1 white, rows stored bottom-up.
std::vector<std::uint8_t> smallDib() {
    plat::bytes::Writer w;
    w.u32(40);
    w.i32(3);
    w.i32(2);
    w.u16(1);
    w.u16(8);
    w.u32(0);
    w.u32(8);
    w.i32(0);
    w.i32(0);
    w.u32(2);
    w.u32(0);
    w.u32(0x000000FF);
    w.u32(0x00FFFFFF);
    for (std::uint8_t v : std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1, 1, 0}) w.u8(v);
    return std::move(w.bytes());
}

plat::Module* moduleWithBitmap(std::vector<std::uint8_t> dib) {
    return plat::moduleFromBytes(
        plat::resfmt::writeContainer({{static_cast<std::uint16_t>(plat::ResType::Bitmap), 5, std::move(dib)}}));
}

TEST(BitmapResources, DecodeToRgb565TopRowFirst) {
    plat::Module* module = moduleWithBitmap(smallDib());
    ASSERT_NE(module, nullptr);
    plat::Bitmap* bitmap = plat::loadBitmap(module, 5);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->width, 3);
    EXPECT_EQ(bitmap->height, 2);
    constexpr std::uint16_t Blue = 0x001F, White = 0xFFFF;
    EXPECT_EQ(bitmap->pixels, (std::vector<std::uint16_t>{Blue, White, White, Blue, White, Blue}));
    plat::deleteBitmap(bitmap);
    EXPECT_EQ(plat::loadBitmap(module, 6), nullptr);
    plat::freeLibrary(module);
}

TEST(BitmapResources, CutIntoAnImageList) {
    plat::Module* module = moduleWithBitmap(smallDib());
    plat::ImageList* list = plat::imageListFromBitmapResource(module, 5, 1, 0, plat::rgb(0, 0, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(plat::imageListCount(list), 3);
    plat::destroyImageList(list);
    EXPECT_EQ(plat::imageListFromBitmapResource(module, 6, 1, 0, 0), nullptr);
    plat::freeLibrary(module);
}

TEST(BitmapResources, ADamagedBitmapGivesNothing) {
    auto dib = smallDib();
    dib.resize(dib.size() - 3);
    plat::Module* module = moduleWithBitmap(dib);
    EXPECT_EQ(plat::loadBitmap(module, 5), nullptr);
    EXPECT_EQ(plat::imageListFromBitmapResource(module, 5, 1, 0, 0), nullptr);
    plat::freeLibrary(module);
}

}  // namespace
