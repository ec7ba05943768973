// decodeImage: tells GIF from JPEG by the first bytes and hands the request to the matching decoder.
#include <cstring>

#include "platform/gfx/byte_source.h"
#include "platform/gfx/decoders.h"
#include "platform/image.h"

namespace plat {

Bitmap* decodeImage(const DecodeRequest& request) {
    if (request.maxWidth <= 0 || request.maxHeight <= 0) return nullptr;
    gfx::ByteSource bytes(request);
    if (!bytes.usable()) return nullptr;
    std::uint8_t head[6] = {};
    const std::size_t got = bytes.peek(head, sizeof head);
    if (got == 6 && (std::memcmp(head, "GIF87a", 6) == 0 || std::memcmp(head, "GIF89a", 6) == 0)) {
        return gfx::decodeGif(bytes, request.maxWidth, request.maxHeight);
    }
    if (got >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
        return gfx::decodeJpeg(bytes, request.maxWidth, request.maxHeight);
    }
    return nullptr;
}

}  // namespace plat
