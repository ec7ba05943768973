// Both game threads drawing at once, each through its own contexts, sharing fonts, strips and the screen lock.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "platform/gfx.h"
#include "test_support.h"

using namespace plat;
using gfxtest::Canvas;

namespace {

// One thread's drawing: text in the shared font and in the system font, copies from a shared strip, a frame and
// a picture from a shared image list.
void drawScene(Canvas& canvas, Font* font, const Canvas& strip, const ImageList* list, int round) {
    fillBlack(canvas.dc, {0, 0, 120, 80});
    selectFont(canvas.dc, font);
    setTextColour(canvas.dc, 0x00FFFF);
    setBkMode(canvas.dc, BkMode::Transparent);
    drawText(canvas.dc, u"Extreme 12345", {2, 2, 118, 20}, TextRight | TextSingleLine);
    selectFont(canvas.dc, nullptr);
    drawText(canvas.dc, u"über ÄÖÜ ß", {2, 22, 118, 40}, TextLeft | TextSingleLine);
    bitBlt(canvas.dc, 10 + round % 3, 40, 24, 24, strip.dc, 0, 24 * (round % 5));
    const Point ring[] = {{60, 40}, {83, 40}, {83, 63}, {60, 63}, {60, 40}};
    polyline(canvas.dc, ring, 5);
    drawImageListItem(list, round % 2, canvas.dc, 90, 50);
}

TEST(Threads, TwoThreadsDrawingAtOnceGetWhatOneThreadGets) {
    Font* font = createFont({14, 400, u"Tahoma"});
    ASSERT_NE(font, nullptr);
    Canvas strip(24, 480);
    for (std::size_t i = 0; i < strip.bitmap.pixels.size(); ++i) strip.bitmap.pixels[i] = std::uint16_t(i * 37);
    Bitmap glyphs(16, 10);
    for (std::size_t i = 0; i < glyphs.pixels.size(); ++i) glyphs.pixels[i] = std::uint16_t(i % 3 ? 0 : 0xF81F);
    ImageList* list = imageListFromBitmap(glyphs, 8, 2, 0);

    constexpr int Rounds = 60;
    Canvas expected(120, 80);
    drawScene(expected, font, strip, list, Rounds - 1);

    Canvas first(120, 80), second(120, 80);
    std::atomic<int> ready{0};
    const auto run = [&](Canvas& canvas) {
        ++ready;
        while (ready < 2) std::this_thread::yield();
        for (int round = 0; round < Rounds; ++round) drawScene(canvas, font, strip, list, round);
    };
    std::thread a(run, std::ref(first)), b(run, std::ref(second));
    // Meanwhile a compositor reads the surfaces under the lock, as the display does.
    std::uint32_t checksum = 0;
    for (std::size_t i = 0; i < 200; ++i) {
        std::lock_guard lock(surfaceLock());
        checksum += std::uint32_t(first.bitmap.pixels[i % 100]) + second.bitmap.pixels[i % 100];
    }
    a.join();
    b.join();
    EXPECT_EQ(first.bitmap.pixels, expected.bitmap.pixels);
    EXPECT_EQ(second.bitmap.pixels, expected.bitmap.pixels);
    (void)checksum;

    destroyImageList(list);
    deleteFont(font);
}

TEST(Threads, FontsAreCreatedMeasuredAndDeletedFromSeveralThreads) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 20; ++i) {
                Font* font = createFont({10 + (i + t) % 8, (i % 2) ? 700 : 400, u"System"});
                if (!font || measureText(font, u"Quorble").y != 10 + (i + t) % 8) ++failures;
                if (averageCharSize(nullptr).y != 12) ++failures;
                deleteFont(font);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
}

}  // namespace
