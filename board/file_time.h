// The clock that seeds a new board, in the handheld's 64-bit file-time form.
#pragma once

#include <chrono>
#include <cstdint>

// 100-nanosecond units since 1601-01-01 UTC, at the millisecond resolution of the handheld's system time.
uint64_t fileTimeFromSystemClock(std::chrono::system_clock::time_point when);

// The host's current time as a file time.
uint64_t systemFileTime();
