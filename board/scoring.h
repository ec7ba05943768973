// Points of a pop and the smallest group each rule set pops.
#pragma once

#include <cstdint>

constexpr int32_t MinGroupClassic = 2;
constexpr int32_t MinGroupExtreme = 3;

// n x (n - 1) in Classic, n x (n - 2) in Extreme; n is a pop's size, 0 to 100.
constexpr int32_t popPoints(int32_t n, bool extreme) { return n * (n - (extreme ? 2 : 1)); }
