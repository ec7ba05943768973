// Fuzz harness: an icon file, its directory and the image nearest to each size the desktop asks for.
#include "fuzz/harness.h"
#include "platform/image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const std::int32_t wanted : {16, 32, 256}) {
        plat::RgbaImage image;
        plat::decodeIcon(data, size, wanted, image);
    }
    return 0;
}
