// The linear congruential generator of the handheld's C run-time library.
#include "board/random.h"

int32_t Random::next() {
    state_ = state_ * 214013u + 2531011u;
    ++draws_;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFFu);
}

int32_t Random::scaled(int32_t n) {
    const int64_t r = next();
    return static_cast<int32_t>((static_cast<int64_t>(n) * r) / MaxDraw);
}
