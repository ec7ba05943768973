// The linear congruential generator of the handheld's C run-time library.
#include "board/random.h"

namespace {

constexpr uint32_t Multiplier = 214013u;
constexpr uint32_t Increment = 2531011u;

}  // namespace

int32_t Random::next() {
    state_ = state_ * Multiplier + Increment;
    ++draws_;
    return static_cast<int32_t>((state_ >> 16) & 0x7FFFu);
}

int32_t Random::scaled(int32_t n) {
    const int64_t r = next();
    return static_cast<int32_t>((static_cast<int64_t>(n) * r) / MaxDraw);
}

void Random::skip(uint64_t n) {
    // One step is x -> a x + c; composing the step with itself squares it: (a, c) -> (a a, a c + c).
    uint32_t a = Multiplier;
    uint32_t c = Increment;
    draws_ += static_cast<uint32_t>(n);
    for (; n != 0; n >>= 1) {
        if ((n & 1) != 0) state_ = state_ * a + c;
        c = a * c + c;
        a *= a;
    }
}
