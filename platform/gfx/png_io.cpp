// PNG through libpng's simplified interface: writing bitmaps, and reading the PNG images inside icons.
#include <png.h>

#include <bit>
#include <mutex>
#include <vector>

#include "platform/gfx/dib_internal.h"
#include "platform/image.h"

namespace plat {

namespace gfx {

bool readPngRgba(std::span<const std::uint8_t> data, std::int32_t& width, std::int32_t& height,
                 std::vector<std::uint32_t>& rgba) {
    constexpr png_uint_32 MaxSide = 4096;  // icons are small; this only stops absurd allocations
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data.data(), data.size())) return false;
    if (image.width == 0 || image.height == 0 || image.width > MaxSide || image.height > MaxSide ||
        !imageSizeAllowed(image.width, image.height)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint32_t> pixels(std::size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    // Bytes R, G, B, A in memory are the word 0xAABBGGRR on this (little-endian) host, which is what callers want.
    static_assert(std::endian::native == std::endian::little);
    width = std::int32_t(image.width);
    height = std::int32_t(image.height);
    rgba = std::move(pixels);
    return true;
}

}  // namespace gfx

bool writePng(const Bitmap& bitmap, const std::string& path) {
    if (bitmap.width <= 0 || bitmap.height <= 0) return false;
    std::vector<std::uint8_t> rgb;
    {
        std::lock_guard lock(surfaceLock());  // the bitmap may be a surface another thread draws on
        if (bitmap.pixels.size() < std::size_t(bitmap.width) * std::size_t(bitmap.height)) return false;
        rgb.reserve(std::size_t(bitmap.width) * std::size_t(bitmap.height) * 3);
        for (std::size_t i = 0; i < std::size_t(bitmap.width) * std::size_t(bitmap.height); ++i) {
            const Colour c = fromRgb565(bitmap.pixels[i]);
            rgb.push_back(redOf(c));
            rgb.push_back(greenOf(c));
            rgb.push_back(blueOf(c));
        }
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(bitmap.width);
    image.height = png_uint_32(bitmap.height);
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return written;
}

}  // namespace plat
