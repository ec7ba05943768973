// The date of a device clock and the daily board's seed.
#include "replay/daily.h"

namespace replay {

std::uint32_t utcDate(std::uint64_t fileTime) {
    constexpr std::uint64_t TicksPerDay = 864000000000ULL;
    constexpr std::int64_t DaysFrom1601To1970 = 134774;
    // Days since 1970-01-01 to a civil date (proleptic Gregorian), in eras of 400 years.
    const std::int64_t z = static_cast<std::int64_t>(fileTime / TicksPerDay) - DaysFrom1601To1970 + 719468;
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

std::uint32_t dailySeed(std::uint32_t yyyymmdd) {
    // A 32-bit finaliser: neighbouring dates give unrelated boards.
    std::uint32_t x = yyyymmdd ^ 0x51A7B0C3u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

}  // namespace replay
