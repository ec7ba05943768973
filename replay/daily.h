// The daily board: one seed per calendar day (UTC), the same for every player.
#pragma once

#include <cstdint>

namespace replay {

// The UTC date of a file time (100-ns units since 1601-01-01) as YYYYMMDD.
std::uint32_t utcDate(std::uint64_t fileTime);
// The seed of the day's first board; a fixed mixing of the date, so it never changes between versions.
std::uint32_t dailySeed(std::uint32_t yyyymmdd);

}  // namespace replay
