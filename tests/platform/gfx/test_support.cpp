// Small helpers for the drawing tests: bitmaps in memory contexts, pixel queries and an in-memory byte supplier.
#include "test_support.h"

#include <algorithm>
#include <cstring>

namespace gfxtest {

// The context draws straight into the `bitmap` member, so tests can read pixels from it without
// copying anything back.
Canvas::Canvas(std::int32_t width, std::int32_t height, std::uint16_t fill) : bitmap(width, height) {
    std::fill(bitmap.pixels.begin(), bitmap.pixels.end(), fill);
    dc = plat::createMemoryDc(nullptr);
    plat::selectBitmap(dc, &bitmap);
}

// The destructor's body runs before the members are destroyed, so the context goes while its
// bitmap still exists.
Canvas::~Canvas() { plat::deleteDc(dc); }

// The context only points at `surface`, which must outlive it. `clip` is in surface coordinates
// and does not move with `origin`.
plat::Dc windowDc(plat::Bitmap& surface, plat::Point origin, const plat::Rect& clip) {
    plat::Dc dc;
    dc.kind = plat::DcKind::Window;
    dc.surface = &surface;
    dc.origin = origin;
    dc.clip = clip;
    return dc;
}

// Only the low 16 bits are written: 0x1234 gives 34 12.
void putLe16(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    putLe16(out, value & 0xFFFF);
    putLe16(out, value >> 16);
}

plat::Rect inkBounds(const plat::Bitmap& bitmap, std::uint16_t background) {
    plat::Rect ink;
    for (std::int32_t y = 0; y < bitmap.height; ++y) {
        for (std::int32_t x = 0; x < bitmap.width; ++x) {
            // Each differing pixel joins as a 1 by 1 rectangle, which makes the right and bottom
            // edges exclusive.
            if (bitmap.row(y)[x] != background) ink = plat::unionRect(ink, {x, y, x + 1, y + 1});
        }
    }
    return ink;
}

std::int32_t countPixels(const plat::Bitmap& bitmap, std::uint16_t value) {
    return std::int32_t(std::count(bitmap.pixels.begin(), bitmap.pixels.end(), value));
}

std::uint32_t MemoryFeed::supply(std::uint8_t* buffer, std::uint32_t maximum, void* user) {
    auto* feed = static_cast<MemoryFeed*>(user);
    ++feed->calls;
    feed->largestRequest = std::max(feed->largestRequest, maximum);
    // `position` never passes the size, since n is at most `left`, so this unsigned subtraction
    // cannot wrap.
    const std::size_t left = feed->data->size() - feed->position;
    const std::size_t n = std::min<std::size_t>(maximum, left);
    // An empty vector's data() may be null, so memcpy is skipped when nothing is left; the 0
    // returned then marks the end.
    if (n) std::memcpy(buffer, feed->data->data() + feed->position, n);
    feed->position += n;
    return std::uint32_t(n);
}

BitmapPtr decodeBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t bufferSize, std::int32_t maxWidth,
                      std::int32_t maxHeight, MemoryFeed* feedOut) {
    std::vector<std::uint8_t> work(bufferSize);
    MemoryFeed feed;
    feed.data = &bytes;
    plat::DecodeRequest request;
    request.workBuffer = work.data();
    request.workBufferSize = bufferSize;
    request.supply = MemoryFeed::supply;
    request.user = &feed;
    request.maxWidth = maxWidth;
    request.maxHeight = maxHeight;
    BitmapPtr out(plat::decodeImage(request));
    // Copied after decoding, so the caller sees the final counts. The copy still points at the
    // caller's `bytes`.
    if (feedOut) *feedOut = feed;
    return out;
}

}  // namespace gfxtest
