// Decodes GIF or JPEG bytes held in memory through the decoder's byte supplier, as the game's image loader does.
#pragma once

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "platform/gfx.h"
#include "platform/image.h"

namespace fuzz {

inline void decodeFromMemory(std::span<const std::uint8_t> bytes, std::uint32_t workSize) {
    struct Feed {
        std::span<const std::uint8_t> bytes;
        std::size_t read = 0;
        static std::uint32_t supply(std::uint8_t* buffer, std::uint32_t maximum, void* user) {
            auto* feed = static_cast<Feed*>(user);
            const std::size_t n = std::min<std::size_t>(maximum, feed->bytes.size() - feed->read);
            if (n > 0) std::memcpy(buffer, feed->bytes.data() + feed->read, n);
            feed->read += n;
            return static_cast<std::uint32_t>(n);
        }
    } feed{bytes};
    std::vector<std::uint8_t> work(workSize);
    plat::DecodeRequest request;
    request.workBuffer = work.data();
    request.workBufferSize = workSize;
    request.supply = Feed::supply;
    request.user = &feed;
    plat::deleteBitmap(plat::decodeImage(request));
}

}  // namespace fuzz
