// Picture encoders for the tests: small GIF and JPEG files made on the spot with giflib and libjpeg.
#include "encoders.h"

#include <cstdio>

#include <gif_lib.h>
#include <jpeglib.h>

#include <array>
#include <cstdlib>
#include <stdexcept>

namespace gfxtest {

namespace {

// Turns picture descriptions into GIF and JPEG files held in memory, so the tests need no sample
// files. encodeGif has giflib send its output through appendBytes into a vector, with check
// turning a failed call into an exception. encodeJpeg lets libjpeg write to a buffer of its own
// and copies that out at the end. Both libraries demand their calls in a fixed order: settings,
// then header, then rows from first to last, then the closing call.
int appendBytes(GifFileType* gif, const GifByteType* bytes, int count) {
    // UserData is the pointer handed to EGifOpen, here the address of encodeGif's output vector.
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + count);
    // giflib treats any other number than the requested count as a failed write.
    return count;
}

// giflib copies the entries, so the local vector may go. The caller must release the returned map
// with GifFreeMapObject.
ColorMapObject* makeMap(const std::vector<plat::Colour>& colours) {
    std::vector<GifColorType> entries;
    for (plat::Colour c : colours) entries.push_back({plat::redOf(c), plat::greenOf(c), plat::blueOf(c)});
    return GifMakeMapObject(int(entries.size()), entries.data());
}

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(what);
}

}  // namespace

std::vector<std::uint8_t> encodeGif(const GifSpec& spec) {
    std::vector<std::uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, appendBytes, &error);
    check(gif != nullptr, "EGifOpen");
    // Selects GIF89a, which the control extension belongs to. It has to come before the screen
    // descriptor, because the version is written along with that.
    EGifSetGifVersion(gif, true);
    ColorMapObject* global = makeMap(spec.palette);
    ColorMapObject* local = spec.localPalette.empty() ? nullptr : makeMap(spec.localPalette);
    const int screenWidth = spec.screenWidth ? spec.screenWidth : spec.width;
    const int screenHeight = spec.screenHeight ? spec.screenHeight : spec.height;
    check(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, spec.backgroundIndex, global) == GIF_OK, "screen");
    if (spec.transparentIndex) {
        // The flag 0x01 says that a transparent index is present, two zero bytes are the delay,
        // and the index comes last. The block applies to the image that follows it, hence its
        // place before the image descriptor.
        const std::array<GifByteType, 4> control{0x01, 0, 0, *spec.transparentIndex};
        check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, control.data()) == GIF_OK, "extension");
    }
    check(EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlaced, local) == GIF_OK,
          "image");
    // giflib writes rows in the order given, so an interlaced file needs them in pass order.
    std::vector<int> rows;
    if (spec.interlaced) {
        // For a height of 10 the four passes give rows 0 8, then 4, then 2 6, then 1 3 5 7 9, so
        // each row appears exactly once.
        constexpr std::array<int, 4> start{0, 4, 2, 1}, step{8, 8, 4, 2};
        for (std::size_t pass = 0; pass < 4; ++pass) {
            for (int y = start[pass]; y < spec.height; y += step[pass]) rows.push_back(y);
        }
    } else {
        for (int y = 0; y < spec.height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
        // EGifPutLine takes a writable pointer, so it gets a copy of the row and the const spec
        // stays untouched. indices must hold width x height entries.
        std::vector<GifPixelType> line(spec.indices.begin() + std::ptrdiff_t(y) * spec.width,
                                       spec.indices.begin() + std::ptrdiff_t(y + 1) * spec.width);
        check(EGifPutLine(gif, line.data(), spec.width) == GIF_OK, "line");
    }
    // Closing writes the end of the file through appendBytes, so out is complete only after this
    // call.
    check(EGifCloseFile(gif, &error) == GIF_OK, "close");
    GifFreeMapObject(global);
    if (local) GifFreeMapObject(local);
    return out;
}

std::vector<std::uint8_t> encodeJpeg(const JpegSpec& spec) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);  // the test encoder only ever sees good input
    jpeg_create_compress(&info);
    // Starting from null and zero makes libjpeg allocate the buffer itself and enlarge it as
    // needed.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(spec.width);
    info.image_height = JDIMENSION(spec.height);
    info.input_components = spec.greyscale ? 1 : 3;
    info.in_color_space = spec.greyscale ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on the input colour space, so that is set first. Quality and progression
    // come afterwards, or the defaults would overwrite them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, spec.quality, TRUE);
    if (spec.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(std::size_t(spec.width) * std::size_t(info.input_components));
    for (int y = 0; y < spec.height; ++y) {
        for (int x = 0; x < spec.width; ++x) {
            const plat::Colour c = spec.pixel(x, y);
            if (spec.greyscale) {
                // Grey is the green channel alone, not a weighted mix of the three.
                row[std::size_t(x)] = plat::greenOf(c);
            } else {
                row[3 * std::size_t(x)] = plat::redOf(c);
                row[3 * std::size_t(x) + 1] = plat::greenOf(c);
                row[3 * std::size_t(x) + 2] = plat::blueOf(c);
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // buffer and size are final only after jpeg_finish_compress. Destroying the compressor does
    // not release the buffer, so it is copied and then freed separately.
    std::vector<std::uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

}  // namespace gfxtest
