// Icon files: the directory, the choice of the image nearest the wanted size, and its pixels as RGBA.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/gfx/dib_internal.h"
#include "platform/image.h"

namespace plat {

namespace {

struct Entry {
    std::int32_t size = 0;  // the larger side
    std::uint16_t bits = 0;
    std::span<const std::uint8_t> bytes;
};

bool isPng(std::span<const std::uint8_t> bytes) {
    static constexpr std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return bytes.size() >= 8 && std::equal(signature, signature + 8, bytes.begin());
}

bool readEntries(std::span<const std::uint8_t> data, std::vector<Entry>& entries) {
    if (data.size() < 6) return false;
    const auto u16 = [&](std::size_t at) { return std::uint16_t(data[at] | (data[at + 1] << 8)); };
    const auto u32 = [&](std::size_t at) { return std::uint32_t(u16(at)) | (std::uint32_t(u16(at + 2)) << 16); };
    if (u16(0) != 0 || u16(2) != 1) return false;
    const std::size_t count = u16(4);
    if (count == 0 || data.size() < 6 + 16 * count) return false;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = 6 + 16 * i;
        const std::int32_t w = data[at] ? data[at] : 256, h = data[at + 1] ? data[at + 1] : 256;
        const std::uint64_t length = u32(at + 8), offset = u32(at + 12);
        if (length == 0 || offset > data.size() || length > data.size() - offset) continue;  // skip broken entries
        entries.push_back({std::max(w, h), u16(at + 6), data.subspan(std::size_t(offset), std::size_t(length))});
    }
    return !entries.empty();
}

bool readEntry(const Entry& entry, RgbaImage& out) {
    if (isPng(entry.bytes)) return gfx::readPngRgba(entry.bytes, out.width, out.height, out.pixels);
    gfx::DibPixels dib;
    if (!gfx::readDib(entry.bytes, true, dib)) return false;
    // True alpha of a 32-bit image wins; otherwise the AND mask decides what shows.
    for (std::size_t i = 0; i < dib.rgba.size(); ++i) {
        if (dib.hasAlpha) continue;
        const bool hidden = !dib.masked.empty() && dib.masked[i];
        dib.rgba[i] = (dib.rgba[i] & 0x00FFFFFF) | (hidden ? 0u : 0xFF000000u);
    }
    out.width = dib.width;
    out.height = dib.height;
    out.pixels = std::move(dib.rgba);
    return true;
}

}  // namespace

bool decodeIcon(const std::uint8_t* data, std::size_t size, std::int32_t wantedSize, RgbaImage& out) {
    if (!data) return false;
    std::vector<Entry> entries;
    if (!readEntries({data, size}, entries)) return false;
    // Nearest size first, then the most colours; an entry that cannot be read gives way to the next.
    std::stable_sort(entries.begin(), entries.end(), [wantedSize](const Entry& a, const Entry& b) {
        const std::int64_t da = std::llabs(std::int64_t(a.size) - wantedSize);
        const std::int64_t db = std::llabs(std::int64_t(b.size) - wantedSize);
        return da != db ? da < db : a.bits > b.bits;
    });
    for (const Entry& entry : entries) {
        RgbaImage image;
        if (readEntry(entry, image)) {
            out = std::move(image);
            return true;
        }
    }
    return false;
}

}  // namespace plat
