// Calendar arithmetic for the device clock (proleptic Gregorian, UTC).
#include "platform/core/calendar.h"

#include <chrono>

namespace plat::core {
namespace {

// 369 years of 365 days are 134685; 92 years divisible by four, less 1700, 1800 and 1900, add 89
// leap days.
constexpr std::int64_t DaysFrom1601To1970 = 134774;

// Days since 1970-01-01 of a civil date (Howard Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the year before, so a leap day is the last day of
    // its year.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = unsigned(y - era * 400);
    // March is month 0 here; adding unsigned(-3) wraps round to subtract 3. 1 March gives day 0
    // and 1 January day 306.
    const unsigned doy = (153 * (m + (m > 2 ? unsigned(-3) : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = unsigned(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last term holds the 400-year block's
    // final day, 146096, to year 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = std::int64_t(yoe) + era * 400 + (m <= 2);
}

bool leapYear(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned daysInMonth(unsigned y, unsigned m) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

}  // namespace

std::uint64_t hostFileTimeNow() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
    // A host clock set before 1970 reads as 1970, as a negative count would wrap when made
    // unsigned.
    return ticks > 0 ? UnixEpochFileTime + std::uint64_t(ticks) : UnixEpochFileTime;
}

SystemTime fileTimeToSystemTime(std::uint64_t fileTime) {
    const std::uint64_t totalMs = fileTime / FileTimeTicksPerMs;
    const std::uint64_t msPerDay = 86400000;
    const auto days1601 = std::int64_t(totalMs / msPerDay);
    std::uint64_t ms = totalMs % msPerDay;
    std::int64_t year = 0;
    unsigned month = 0, day = 0;
    civilFromDays(days1601 - DaysFrom1601To1970, year, month, day);
    SystemTime t;
    t.year = std::uint16_t(year);
    t.month = std::uint16_t(month);
    t.day = std::uint16_t(day);
    // Day 0 gives 1, so Sunday is 0 and Saturday 6.
    t.dayOfWeek = std::uint16_t((days1601 + 1) % 7);  // 1601-01-01 was a Monday
    t.hour = std::uint16_t(ms / 3600000);
    ms %= 3600000;
    t.minute = std::uint16_t(ms / 60000);
    ms %= 60000;
    t.second = std::uint16_t(ms / 1000);
    t.milliseconds = std::uint16_t(ms % 1000);
    return t;
}

std::uint64_t calendarToFileTime(const SystemTime& t) {
    // The month is checked before daysInMonth uses it as an index. 30827 is the last whole year
    // whose ticks fit in 63 bits.
    if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12) return 0;
    if (t.day < 1 || t.day > daysInMonth(t.year, t.month)) return 0;
    if (t.hour > 23 || t.minute > 59 || t.second > 59 || t.milliseconds > 999) return 0;
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day) + DaysFrom1601To1970;
    const std::uint64_t ms = std::uint64_t(days) * 86400000 + std::uint64_t(t.hour) * 3600000 +
                             std::uint64_t(t.minute) * 60000 + std::uint64_t(t.second) * 1000 + t.milliseconds;
    return ms * FileTimeTicksPerMs;
}

}  // namespace plat::core
