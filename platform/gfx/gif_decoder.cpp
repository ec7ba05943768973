// GIF decoding with giflib: the first image of the file, on a canvas of the file's screen size.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/gfx/decoders.h"
#include "platform/image.h"

namespace plat::gfx {

namespace {

int readGifBytes(GifFileType* gif, GifByteType* out, int wanted) {
    if (!gif || !out || wanted <= 0) return 0;
    return int(static_cast<ByteSource*>(gif->UserData)->read(out, std::size_t(wanted)));
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Skips an extension block and its sub-blocks; the transparent index needs nothing from it, since a
// transparent pixel keeps its palette colour.
bool skipExtension(GifFileType* gif) {
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
    while (block) {
        if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
    }
    return true;
}

std::vector<std::uint16_t> paletteOf(const ColorMapObject& map) {
    std::vector<std::uint16_t> palette(256, 0);  // indices beyond the map are black
    const int count = std::min(map.ColorCount, 256);
    for (int i = 0; i < count && map.Colors; ++i) {
        const GifColorType& c = map.Colors[i];
        palette[std::size_t(i)] = toRgb565(rgb(c.Red, c.Green, c.Blue));
    }
    return palette;
}

// The order in which an image's rows arrive: top to bottom, or in the four passes of an interlaced image.
std::vector<std::int32_t> rowOrder(std::int32_t height, bool interlaced) {
    std::vector<std::int32_t> order;
    order.reserve(std::size_t(height));
    if (!interlaced) {
        for (std::int32_t y = 0; y < height; ++y) order.push_back(y);
        return order;
    }
    constexpr std::array<std::int32_t, 4> start{0, 4, 2, 1}, step{8, 8, 4, 2};
    for (std::size_t pass = 0; pass < 4; ++pass) {
        for (std::int32_t y = start[pass]; y < height; y += step[pass]) order.push_back(y);
    }
    return order;
}

Bitmap* readImage(GifFileType* gif, std::int32_t maxWidth, std::int32_t maxHeight) {
    if (DGifGetImageDesc(gif) == GIF_ERROR) return nullptr;
    const GifImageDesc& image = gif->Image;
    const ColorMapObject* map = image.ColorMap ? image.ColorMap : gif->SColorMap;
    if (!map || image.Width <= 0 || image.Height <= 0) return nullptr;
    const std::int32_t width = gif->SWidth > 0 ? gif->SWidth : image.Width;
    const std::int32_t height = gif->SHeight > 0 ? gif->SHeight : image.Height;
    if (width > maxWidth || height > maxHeight || image.Width > maxWidth || image.Height > maxHeight) return nullptr;
    if (!imageSizeAllowed(width, height) || !imageSizeAllowed(image.Width, image.Height)) return nullptr;

    // What the image does not cover shows the screen's background colour.
    std::uint16_t background = 0;
    if (gif->SColorMap && gif->SBackGroundColor >= 0 && gif->SBackGroundColor < gif->SColorMap->ColorCount) {
        background = paletteOf(*gif->SColorMap)[std::size_t(gif->SBackGroundColor)];
    }
    auto canvas = std::make_unique<Bitmap>(width, height);
    std::fill(canvas->pixels.begin(), canvas->pixels.end(), background);

    const std::vector<std::uint16_t> palette = paletteOf(*map);
    std::vector<GifPixelType> line(std::size_t(image.Width));
    for (const std::int32_t row : rowOrder(image.Height, image.Interlace)) {
        if (DGifGetLine(gif, line.data(), image.Width) == GIF_ERROR) return nullptr;
        const std::int32_t y = image.Top + row;
        if (y < 0 || y >= height) continue;
        std::uint16_t* out = canvas->row(y);
        for (std::int32_t x = 0; x < image.Width; ++x) {
            const std::int32_t at = image.Left + x;
            if (at >= 0 && at < width) out[at] = palette[line[std::size_t(x)]];
        }
    }
    return canvas.release();
}

}  // namespace

Bitmap* decodeGif(ByteSource& bytes, std::int32_t maxWidth, std::int32_t maxHeight) {
    int error = 0;
    GifFile gif(DGifOpen(&bytes, readGifBytes, &error));
    if (!gif) return nullptr;
    while (true) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) return nullptr;
        switch (record) {
            case IMAGE_DESC_RECORD_TYPE:
                return readImage(gif.get(), maxWidth, maxHeight);
            case EXTENSION_RECORD_TYPE:
                if (!skipExtension(gif.get())) return nullptr;
                break;
            default:  // the end of the file before any image, or garbage
                return nullptr;
        }
    }
}

}  // namespace plat::gfx
