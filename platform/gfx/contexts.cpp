// Memory and screen contexts, compatible bitmaps and their selection.
#include <mutex>
#include <unordered_set>

#include "platform/gfx.h"
#include "platform/gfx/dc_internal.h"

namespace plat {

namespace {

// Bigger bitmaps than this are refused rather than risking an allocation failure: 64 M pixels.
constexpr std::int64_t MaxBitmapPixels = std::int64_t(1) << 26;

// Memory contexts alive, so that deleting a bitmap can take it out of every context it is selected into
// instead of leaving them pointing at freed pixels. Guarded by surfaceLock().
std::unordered_set<Dc*>& memoryContexts() {
    static std::unordered_set<Dc*>& contexts = *new std::unordered_set<Dc*>;
    return contexts;
}

void selectInto(Dc& dc, Bitmap* bitmap) {
    dc.selected = bitmap;
    dc.surface = bitmap;
    dc.origin = {};
    dc.clip = bitmap ? bitmap->bounds() : Rect{};
}

}  // namespace

namespace gfx {

Rect surfaceBounds(const Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0) return {};
    if (bitmap.pixels.size() < std::size_t(bitmap.width) * std::size_t(bitmap.height)) return {};
    return bitmap.bounds();
}

Rect writableRect(const Dc& dc) {
    if (!dc.surface) return {};
    return intersectRect(dc.clip, surfaceBounds(*dc.surface));
}

}  // namespace gfx

Dc* createMemoryDc(const Dc* /*compatible: every context has the same depth*/) {
    auto* dc = new Dc;
    dc->kind = DcKind::Memory;
    std::lock_guard lock(surfaceLock());
    memoryContexts().insert(dc);
    return dc;
}

void deleteDc(Dc* dc) {
    // Only memory contexts are ours to delete here; screen and window contexts go back through releaseDc.
    if (!dc || dc->kind != DcKind::Memory) return;
    {
        std::lock_guard lock(surfaceLock());
        memoryContexts().erase(dc);
    }
    delete dc;
}

Dc* getScreenDc() {
    auto* dc = new Dc;
    dc->kind = DcKind::Screen;
    dc->surface = &screenSurface();
    dc->clip = screenSurface().bounds();
    return dc;
}

void freeScreenDc(Dc* dc) {
    if (dc && dc->kind == DcKind::Screen) delete dc;
}

Bitmap* selectBitmap(Dc* dc, Bitmap* bitmap) {
    if (!dc || dc->kind != DcKind::Memory) return nullptr;
    std::lock_guard lock(surfaceLock());
    Bitmap* previous = dc->selected;
    selectInto(*dc, bitmap);
    return previous;
}

Bitmap* createCompatibleBitmap(const Dc* /*dc: always 16 bits per pixel*/, std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0) return nullptr;
    if (std::int64_t(width) * height > MaxBitmapPixels) return nullptr;
    return new Bitmap(width, height);
}

void deleteBitmap(Bitmap* bitmap) {
    if (!bitmap || bitmap == &screenSurface()) return;
    {
        std::lock_guard lock(surfaceLock());
        for (Dc* dc : memoryContexts()) {
            if (dc->selected == bitmap) selectInto(*dc, nullptr);
        }
    }
    delete bitmap;
}

std::int32_t bitsPerPixel(const Dc* /*dc*/) { return 16; }

bool describeBitmap(const Bitmap* bitmap, BitmapInfo& info) {
    if (!bitmap) return false;
    info.width = bitmap->width;
    info.height = bitmap->height;
    info.bitsPerPixel = 16;
    return true;
}

}  // namespace plat
