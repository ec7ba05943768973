// Bitmap resources decoded into pictures and image lists (kept apart so that users of the other
// resource services need not link the drawing library).
#include "platform/image.h"
#include "platform/resources.h"

namespace plat {

Bitmap* loadBitmap(const Module* module, std::uint32_t id) {
    const auto dib = findResource(module, ResType::Bitmap, id);
    if (dib.empty()) return nullptr;
    return decodeDib(dib.data(), dib.size());
}

ImageList* imageListFromBitmapResource(const Module* module, std::uint32_t id, std::int32_t glyphWidth,
                                       std::int32_t grow, Colour maskColour) {
    Bitmap* strip = loadBitmap(module, id);
    if (strip == nullptr) return nullptr;
    ImageList* list = imageListFromBitmap(*strip, glyphWidth, grow, maskColour);
    deleteBitmap(strip);
    return list;
}

}  // namespace plat
