// Decoding of GIF and JPEG picture resources, fed to the decoder from the mapped resource in small pieces.
#include "render/image_loader.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/image.h"

namespace {

// The decoder pulls the compressed bytes through a buffer of this size, straight from the resource.
constexpr std::uint32_t WorkBufferSize = 1024;

}  // namespace

std::uint32_t supplyBytes(std::uint8_t* buffer, std::uint32_t maximum, void* user) {
    auto* reader = static_cast<ResourceReader*>(user);
    if (reader == nullptr || buffer == nullptr || reader->data == nullptr) {
        return 0;
    }
    // A reader that is not consistent (negative, or read past its end) has nothing left to give.
    if (reader->size < 0 || reader->readPos < 0 || reader->readPos > reader->size) {
        return 0;
    }
    // Compared against what is left rather than as readPos + maximum, which could wrap for a huge request.
    const auto remaining = static_cast<std::uint32_t>(reader->size - reader->readPos);
    const std::uint32_t n = std::min(maximum, remaining);
    if (n > 0) {
        std::memmove(buffer, reader->data + reader->readPos, n);
        reader->readPos += static_cast<std::int32_t>(n);
    }
    return n;
}

bool ImageLoader::loadImage(const plat::Dc* referenceDc, std::uint32_t id, plat::ResType type,
                            const plat::Module* module) {
    std::array<std::uint8_t, WorkBufferSize> workBuffer{};

    ResourceReader reader;
    const std::span<const std::uint8_t> bytes = plat::findResource(module, type, id);
    if (!bytes.empty()) {
        reader.resInfo = bytes.data();
        reader.size = static_cast<std::int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
        reader.resData = bytes.data();
        reader.data = reader.resData;
    }
    if (reader.data == nullptr) {
        return false;
    }

    reader.readPos = 0;
    plat::DecodeRequest request;
    request.workBuffer = workBuffer.data();
    request.workBufferSize = WorkBufferSize;
    request.bitsPerPixel = plat::bitsPerPixel(referenceDc);
    request.supply = supplyBytes;
    request.user = &reader;
    request.maxWidth = 10000;
    request.maxHeight = 10000;
    hbm = plat::decodeImage(request);

    plat::BitmapInfo info;
    if (plat::describeBitmap(hbm, info)) {
        width = info.width;
        height = info.height;
    }
    return true;
}

plat::Bitmap* decodePicture(const plat::Dc* reference, std::uint32_t id, const plat::Module* module) {
    ImageLoader loader;
    loader.loadImage(reference, id, plat::ResType::Image, module);
    return loader.hbm;
}
