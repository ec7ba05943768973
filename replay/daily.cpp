// Calendar dates and the daily boards' seeds.
#include "replay/daily.h"

namespace replay {
namespace {

constexpr std::int64_t DaysFrom1601To1970 = 134774;
constexpr std::uint32_t Low31 = 0x7FFFFFFFu;
constexpr std::int32_t LevelsPerDay = 512;  // the levels that have boards of their own; later ones take them again

// Days since 1970-01-01 of a civil date (proleptic Gregorian), in eras of 400 years.
std::int64_t daysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yoe = year - era * 400;
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::uint32_t civilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const std::int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return static_cast<std::uint32_t>(year * 10000 + month * 100 + day);
}

std::int64_t daysOf(std::uint32_t d) { return daysFromCivil(d / 10000, d / 100 % 100, d % 100); }

// A bijection of the 31-bit numbers: xor-shifts and odd multipliers, each undoable, all within 31 bits. Every
// seed it gives has bit 31 clear, and no two inputs give one seed.
std::uint32_t mix31(std::uint32_t x) {
    x &= Low31;
    x ^= x >> 16;
    x = (x * 0x7FEB352Du) & Low31;
    x ^= x >> 15;
    x = (x * 0x846CA68Bu) & Low31;
    x ^= x >> 16;
    return x;
}

}  // namespace

std::uint32_t utcDate(std::uint64_t fileTime) {
    constexpr std::uint64_t TicksPerDay = 864000000000ULL;
    return civilFromDays(static_cast<std::int64_t>(fileTime / TicksPerDay) - DaysFrom1601To1970);
}

bool isCalendarDate(std::uint32_t d) {
    if (d < 19700101 || d > 99991231) return false;
    const std::uint32_t month = d / 100 % 100;
    const std::uint32_t day = d % 100;
    return month >= 1 && month <= 12 && day >= 1 && civilFromDays(daysOf(d)) == d;
}

std::uint32_t addDays(std::uint32_t d, std::int32_t days) { return civilFromDays(daysOf(d) + days); }

std::uint32_t dailySeed(std::uint32_t yyyymmdd) {
    std::uint32_t x = yyyymmdd ^ 0x51A7B0C3u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

std::uint32_t dailyBoardSeed(std::uint32_t yyyymmdd, std::int32_t level) {
    // Day 0 is 1970-01-01 and 9999-12-31 is day 2932896, so day x 512 + level stays below 2^31.
    const auto day = static_cast<std::uint32_t>(daysOf(yyyymmdd));
    const auto slot = static_cast<std::uint32_t>((level - 1) & (LevelsPerDay - 1));
    return mix31(day * LevelsPerDay + slot);
}

}  // namespace replay
