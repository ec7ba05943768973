// The handheld run-time library's pseudo-random generator, reproduced so that a seed replays a board.
#pragma once

#include <cstdint>

class Random {
public:
    static constexpr int32_t MaxDraw = 32767;

    // Seeding also restarts the count of draws; a replay keeps what the hint search drew by it.
    void seed(uint32_t value) {
        state_ = value;
        draws_ = 0;
    }
    uint32_t state() const { return state_; }
    uint32_t draws() const { return draws_; }

    // A draw 0..32767.
    int32_t next();
    // (n * r) / 32767 for a fresh draw r: 0..n-1, and n itself for the largest draw.
    int32_t scaled(int32_t n);
    // As n draws whose values nobody reads, in a time that grows with the number of bits of n only.
    void skip(uint64_t n);

private:
    uint32_t state_ = 1;  // the run-time library starts as if seeded with 1
    uint32_t draws_ = 0;
};
