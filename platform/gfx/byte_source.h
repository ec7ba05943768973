// The compressed bytes of a decode request, pulled from the caller's supplier through its work buffer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/image.h"

namespace plat::gfx {

class ByteSource {
public:
    explicit ByteSource(const DecodeRequest& request) : request_(request) {}

    // False when the request cannot supply anything (no supplier or no work buffer).
    bool usable() const;
    // The first bytes, left in place for the decoder: copies up to `n` (at most HeadSize) and returns how many.
    static constexpr std::size_t HeadSize = 16;
    std::size_t peek(std::uint8_t* out, std::size_t n);
    // Copies up to `n` bytes; fewer only at the end of the data.
    std::size_t read(std::uint8_t* out, std::size_t n);
    // Everything buffered, or the supplier's next piece; empty at the end. The span lives until the next call.
    std::span<const std::uint8_t> nextChunk();

private:
    bool refill();

    const DecodeRequest& request_;
    std::array<std::uint8_t, HeadSize> head_{};  // peeked bytes, served before the work buffer
    std::size_t headBegin_ = 0, headEnd_ = 0;
    std::size_t position_ = 0, length_ = 0;  // unread part of the work buffer
    bool ended_ = false;                     // the supplier has said there is no more
};

}  // namespace plat::gfx
