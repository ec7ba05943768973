// The compressed bytes of a decode request, pulled from the caller's supplier through its work buffer.
#include "platform/gfx/byte_source.h"

#include <algorithm>
#include <cstring>

namespace plat::gfx {

// Serves a supplier's pieces as a byte stream whose start can be looked at without being used up.
// Unread bytes sit in the head, filled by peeking, and behind it in the work buffer; reading
// empties the head first to keep their order. The supplier is asked again only when the work
// buffer is used up, because each refill overwrites it.
bool ByteSource::usable() const {
    return request_.supply != nullptr && request_.workBuffer != nullptr && request_.workBufferSize > 0;
}

bool ByteSource::refill() {
    if (ended_ || !usable()) return false;
    const std::uint32_t got = request_.supply(request_.workBuffer, request_.workBufferSize, request_.user);
    // The end is remembered, so the supplier is not called again after it has returned 0.
    if (got == 0) {
        ended_ = true;
        return false;
    }
    position_ = 0;
    length_ = std::min(got, request_.workBufferSize);  // a supplier claiming more than it was offered is not believed
    return true;
}

std::size_t ByteSource::peek(std::uint8_t* out, std::size_t n) {
    n = std::min(n, HeadSize);
    if (headBegin_ > 0) {  // keep the head contiguous from index 0
        std::memmove(head_.data(), head_.data() + headBegin_, headEnd_ - headBegin_);
        headEnd_ -= headBegin_;
        headBegin_ = 0;
    }
    // Copying into the head lets a peek span several refills: with 4-byte pieces, a peek of 6
    // takes 4 bytes, refills, then takes 2.
    while (headEnd_ < n) {
        if (position_ == length_ && !refill()) break;
        const std::size_t take = std::min(n - headEnd_, length_ - position_);
        std::memcpy(head_.data() + headEnd_, request_.workBuffer + position_, take);
        headEnd_ += take;
        position_ += take;
    }
    // An earlier, longer peek may have left more than `n` bytes in the head.
    const std::size_t have = std::min(n, headEnd_);
    std::memcpy(out, head_.data(), have);
    return have;
}

std::size_t ByteSource::read(std::uint8_t* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
        if (headBegin_ < headEnd_) {
            const std::size_t take = std::min(n - done, headEnd_ - headBegin_);
            std::memcpy(out + done, head_.data() + headBegin_, take);
            headBegin_ += take;
            done += take;
            continue;
        }
        if (position_ == length_ && !refill()) break;
        const std::size_t take = std::min(n - done, length_ - position_);
        std::memcpy(out + done, request_.workBuffer + position_, take);
        position_ += take;
        done += take;
    }
    return done;
}

std::span<const std::uint8_t> ByteSource::nextChunk() {
    if (headBegin_ < headEnd_) {
        const std::span<const std::uint8_t> chunk(head_.data() + headBegin_, headEnd_ - headBegin_);
        headBegin_ = headEnd_;
        return chunk;
    }
    if (position_ == length_ && !refill()) return {};
    const std::span<const std::uint8_t> chunk(request_.workBuffer + position_, length_ - position_);
    // The piece counts as used once handed out, so the next call may refill the buffer under the
    // span.
    position_ = length_;
    return chunk;
}

}  // namespace plat::gfx
