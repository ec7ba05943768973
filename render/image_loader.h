// Decoding of the program's GIF and JPEG picture resources into device bitmaps.
#pragma once

#include <cstdint>

#include "platform/gfx.h"
#include "platform/resources.h"

// A short-lived decoder front; it does not own `hbm`: the caller takes the handle and deletes it.
class ImageLoader {
public:
    virtual ~ImageLoader() = default;

    std::int32_t height = 0;
    std::int32_t width = 0;
    plat::Bitmap* hbm = nullptr;

    // Decodes resource `id` of `type` from `module` into `hbm`; true when the resource was found
    // (callers test `hbm`, which stays null when the bytes do not decode).
    bool loadImage(const plat::Dc* referenceDc, std::uint32_t id, plat::ResType type, const plat::Module* module);
};

// Decodes picture `id` of `module` with a loader of its own, so that a missing picture leaves null and never the
// handle of the picture decoded before it. The caller owns the bitmap.
plat::Bitmap* decodePicture(const plat::Dc* reference, std::uint32_t id, const plat::Module* module);

// The compressed bytes of one resource, handed to the decoder piece by piece.
struct ResourceReader {
    std::int32_t readPos = 0;
    std::int32_t size = 0;
    const std::uint8_t* data = nullptr;
    const std::uint8_t* resData = nullptr;
    const std::uint8_t* resInfo = nullptr;
};

// The decoder's byte supplier: copies at most `maximum` bytes of the reader (`user`) and returns how many.
std::uint32_t supplyBytes(std::uint8_t* buffer, std::uint32_t maximum, void* user);
