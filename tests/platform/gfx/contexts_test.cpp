// Contexts and bitmaps: creation, selection, the screen context, and deleting a bitmap that is still selected.
#include <gtest/gtest.h>

#include "platform/gfx.h"
#include "platform/gfx/dc_internal.h"
#include "test_support.h"

using namespace plat;

// Follows contexts and bitmaps through creation, selection, drawing and deletion, reading the
// context's fields directly after each step. A memory context starts without a surface, so drawing
// has no effect until selectBitmap gives it one, and deleteBitmap takes it away again. The screen
// context has its own pair of calls, getScreenDc and freeScreenDc.
TEST(Contexts, CompatibleBitmapIsBlackAtSixteenBits) {
    Bitmap* bitmap = createCompatibleBitmap(nullptr, 7, 3);
    ASSERT_NE(bitmap, nullptr);
    BitmapInfo info;
    ASSERT_TRUE(describeBitmap(bitmap, info));
    EXPECT_EQ(info.width, 7);
    EXPECT_EQ(info.height, 3);
    EXPECT_EQ(info.bitsPerPixel, 16);
    EXPECT_EQ(gfxtest::countPixels(*bitmap, 0), 21);
    deleteBitmap(bitmap);
    // A zero or negative side gives null instead of an empty bitmap.
    EXPECT_EQ(createCompatibleBitmap(nullptr, 0, 5), nullptr);
    EXPECT_EQ(createCompatibleBitmap(nullptr, 5, -1), nullptr);
    EXPECT_FALSE(describeBitmap(nullptr, info));
    EXPECT_EQ(bitsPerPixel(nullptr), 16);
}

TEST(Contexts, SelectingSetsSurfaceAndClipAndReturnsThePreviousBitmap) {
    Dc* dc = createMemoryDc(nullptr);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->kind, DcKind::Memory);
    EXPECT_EQ(dc->surface, nullptr);
    // These live on the stack, and second is still selected when deleteDc runs, so deleting a
    // context must not free the bitmap it holds.
    Bitmap first(10, 4), second(3, 8);
    EXPECT_EQ(selectBitmap(dc, &first), nullptr);
    EXPECT_EQ(dc->surface, &first);
    EXPECT_EQ(dc->clip, (Rect{0, 0, 10, 4}));
    EXPECT_EQ(selectBitmap(dc, &second), &first);
    EXPECT_EQ(dc->clip, (Rect{0, 0, 3, 8}));
    EXPECT_EQ(dc->origin, (Point{0, 0}));
    deleteDc(dc);
}

TEST(Contexts, MemoryContextWithoutBitmapDrawsNothing) {
    Dc* dc = createMemoryDc(nullptr);
    gfxtest::Canvas source(4, 4, 0x1234);
    // The fills return nothing; getting past them without a surface to write to is the check.
    fillBlack(dc, {0, 0, 10, 10});
    fillRect(dc, {0, 0, 10, 10}, rgb(255, 0, 0));
    EXPECT_FALSE(bitBlt(dc, 0, 0, 4, 4, source.dc, 0, 0));
    const Point ring[] = {{0, 0}, {3, 0}, {3, 3}};
    polyline(dc, ring, 3);
    // The result does not depend on a surface: 12 is returned although nothing can be drawn.
    EXPECT_EQ(drawText(dc, u"text", {0, 0, 50, 20}, TextSingleLine), 12);
    deleteDc(dc);
}

TEST(Contexts, ScreenContextCoversTheScreen) {
    Dc* dc = getScreenDc();
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(dc->kind, DcKind::Screen);
    EXPECT_EQ(dc->surface, &screenSurface());
    EXPECT_EQ(dc->clip, (Rect{0, 0, ScreenWidth, ScreenHeight}));
    EXPECT_EQ(screenSurface().width, 240);
    EXPECT_EQ(screenSurface().height, 320);
    deleteDc(dc);  // not a memory context: ignored, the screen context is still usable
    fillBlack(dc, {0, 0, 1, 1});
    freeScreenDc(dc);
}

TEST(Contexts, DeletingASelectedBitmapEmptiesTheContextsHoldingIt) {
    Dc* dc = createMemoryDc(nullptr);
    Bitmap* bitmap = createCompatibleBitmap(dc, 5, 5);
    selectBitmap(dc, bitmap);
    deleteBitmap(bitmap);
    EXPECT_EQ(dc->surface, nullptr);
    EXPECT_EQ(dc->selected, nullptr);
    fillRect(dc, {0, 0, 5, 5}, rgb(1, 2, 3));  // must not touch freed pixels (ASan watches)
    // The previous bitmap must be reported as null here, not as a pointer to the one just freed.
    EXPECT_EQ(selectBitmap(dc, nullptr), nullptr);
    deleteDc(dc);
}
