// Fuzz harness: a bitmap resource (a DIB), decoded to a picture and cut into an image list as the menu bar does.
#include "fuzz/harness.h"
#include "platform/gfx.h"
#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::Bitmap* bitmap = plat::decodeDib(data, size);
    if (bitmap == nullptr) return 0;
    plat::ImageList* list = plat::imageListFromBitmap(*bitmap, 16, 0, plat::rgb(255, 0, 255));
    if (list != nullptr) plat::destroyImageList(list);
    plat::deleteBitmap(bitmap);
    return 0;
}
