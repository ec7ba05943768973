// The daily board: the same boards for every player of a calendar day (UTC).
#pragma once

#include <cstdint>

namespace replay {

// The UTC date of a file time (100-ns units since 1601-01-01) as YYYYMMDD.
std::uint32_t utcDate(std::uint64_t fileTime);
// Whether YYYYMMDD names a day of the Gregorian calendar from 1970-01-01 to 9999-12-31.
bool isCalendarDate(std::uint32_t yyyymmdd);
// The date `days` days after YYYYMMDD (a negative number goes back); a calendar date in, a calendar date out.
std::uint32_t addDays(std::uint32_t yyyymmdd, std::int32_t days);

// Version 1: the seed of the day's first board (later boards took the clock's). A fixed mixing of the date, kept
// so that old codes still verify; it leaves bit 31 to chance, which no draw reads, so some far-apart days share it.
std::uint32_t dailySeed(std::uint32_t yyyymmdd);
// Version 2: the seed of level `level`'s board (1 for the first) of the day's game. Distinct days give distinct
// first boards, and every board of a day differs from the others up to level 512 (FORMAT.md).
std::uint32_t dailyBoardSeed(std::uint32_t yyyymmdd, std::int32_t level);

}  // namespace replay
