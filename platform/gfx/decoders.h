// The picture decoders behind decodeImage, each reading from a byte source.
#pragma once

#include <cstdint>

#include "platform/gfx/byte_source.h"
#include "platform/surface.h"

namespace plat::gfx {

// Each returns a new RGB565 bitmap, or null when the data is bad, truncated or bigger than the limits.
Bitmap* decodeGif(ByteSource& bytes, std::int32_t maxWidth, std::int32_t maxHeight);
Bitmap* decodeJpeg(ByteSource& bytes, std::int32_t maxWidth, std::int32_t maxHeight);

}  // namespace plat::gfx
