// The arithmetic of the board effects, kept apart from their drawing: the swap's frames and the wipe's wave.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/geometry.h"

// One frame of the swap animation: where the two bubbles stand, and which is drawn first (underneath).
struct SwapFrame {
    plat::Point a;  // the bubble of (c1, r1)
    plat::Point b;  // the bubble of (c2, r2)
    bool aFirst = true;
    friend bool operator==(const SwapFrame&, const SwapFrame&) = default;
};

// The frames of a swap of (c1, r1) with its neighbour (c2, r2): 25 frames towards the other square and, when
// the swap is played back (result 1), 26 more back home.
std::vector<SwapFrame> swapFrames(std::int32_t result, std::int32_t c1, std::int32_t r1, std::int32_t c2,
                                  std::int32_t r2);

// The direction of the wipe's wave on each axis: -1, 0 or +1.
struct WipeDirections {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const WipeDirections&, const WipeDirections&) = default;
};

// Directions from two draws 0..32767 of the generator; both 0 would draw every cell at once, so they become +1.
WipeDirections wipeDirections(std::int32_t drawX, std::int32_t drawY);

// The wave runs from t = WipeFirstT down to WipeLastT, one frame each.
constexpr std::int32_t WipeFirstT = 10;
constexpr std::int32_t WipeLastT = -28;
// A cell in phase p (0..10) shows this frame of its strip: a squash and back to rest.
constexpr std::array<std::int32_t, 11> WipeRamp = {0, 1, 2, 3, 4, 5, 4, 3, 2, 1, 0};

// The strip frame that cell (col, row) shows at frame t of the wave, or -1 when the wave does not draw it then.
std::int32_t wipeFrame(WipeDirections dirs, std::int32_t t, std::int32_t col, std::int32_t row);
