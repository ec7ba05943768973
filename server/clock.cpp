// Dates as the boards name them, and the server's clock.
#include "server/clock.h"

#include <chrono>
#include <cstdio>

namespace server {

namespace {

using namespace std::chrono;

// 2024-03-05 becomes 2024 * 10000 + 3 * 100 + 5 = 20240305, so packed dates compare as numbers in
// calendar order.
std::uint32_t packed(const year_month_day& d) {
    return std::uint32_t(int(d.year())) * 10000 + unsigned(d.month()) * 100 + unsigned(d.day());
}

year_month_day unpacked(std::uint32_t yyyymmdd) {
    return year_month_day{year(int(yyyymmdd / 10000)), month(yyyymmdd / 100 % 100), day(yyyymmdd % 100)};
}

// Reads exactly `count` digits; a sign, a space or the end of the text fails, leaving in `out`
// what was read so far.
bool digits(std::string_view s, std::size_t from, std::size_t count, int& out) {
    out = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

}  // namespace

std::optional<std::uint32_t> parseDate(std::string_view text) {
    int y = 0, m = 0, d = 0;
    // The length is tested first, so the fixed positions after it are in range.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4, y) || !digits(text, 5, 2, m) ||
        !digits(text, 8, 2, d)) {
        return std::nullopt;
    }
    const year_month_day date{year(y), month(unsigned(m)), day(unsigned(d))};
    // The digits alone would let 2023-02-29 through; ok() knows month lengths and leap years.
    if (!date.ok() || y < 1970) return std::nullopt;
    return packed(date);
}

std::string dateText(std::uint32_t yyyymmdd) {
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", yyyymmdd / 10000 % 10000, yyyymmdd / 100 % 100,
                  yyyymmdd % 100);
    return text;
}

std::uint32_t previousDate(std::uint32_t yyyymmdd) {
    // Going through a count of days lets the calendar handle month and year ends: 20240301 gives
    // 20240229, 20240101 gives 20231231.
    return packed(year_month_day{sys_days(unpacked(yyyymmdd)) - days(1)});
}

std::string isoTime(std::int64_t unixMs) {
    const sys_time<milliseconds> t{milliseconds(unixMs)};
    // floor rounds down even before 1970, so the time of day is never negative: -1 ms is
    // 23:59:59.999 on 1969-12-31.
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{t - day};
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()), unsigned(date.month()),
                  unsigned(date.day()), int(time.hours().count()), int(time.minutes().count()),
                  int(time.seconds().count()), int(time.subseconds().count()));
    return text;
}

bool Clock::fix(std::string_view text) {
    const std::optional<std::uint32_t> date = parseDate(text.substr(0, 10));
    int hours = 0, minutes = 0;
    if (!date) return false;
    // A bare date passes with both numbers still 0, which means midnight.
    if (text.size() != 10 && (text.size() != 16 || text[10] != 'T' || text[13] != ':' || !digits(text, 11, 2, hours) ||
                              !digits(text, 14, 2, minutes) || hours > 23 || minutes > 59)) {
        return false;
    }
    // Set only once everything has passed, so a refused text leaves the clock as it was.
    // 1970-01-02T01:30 gives 86400 + 3600 + 1800 = 91800.
    fixed_ = duration_cast<seconds>(sys_days(unpacked(*date)).time_since_epoch()).count() + hours * 3600 +
             minutes * 60;
    return true;
}

std::uint32_t Clock::today() const {
    // A fixed clock stands still: each call gives the same day.
    const sys_seconds now = fixed_ ? sys_seconds(seconds(*fixed_)) : floor<seconds>(system_clock::now());
    return packed(year_month_day{floor<days>(now)});
}

std::int32_t Clock::secondsIntoDay() const {
    const sys_seconds now = fixed_ ? sys_seconds(seconds(*fixed_)) : floor<seconds>(system_clock::now());
    // From 0 at midnight UTC to 86399.
    return static_cast<std::int32_t>((now - floor<days>(now)).count());
}

std::int64_t Clock::nowMs() {
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace server
