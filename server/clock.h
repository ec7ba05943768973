// The server's date and time: UTC, from the system clock, or fixed by --today for tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace server {

// YYYYMMDD of a "YYYY-MM-DD" that is a calendar date, or nothing.
std::optional<std::uint32_t> parseDate(std::string_view text);
// "YYYY-MM-DD" of YYYYMMDD.
std::string dateText(std::uint32_t yyyymmdd);
// The day before.
std::uint32_t previousDate(std::uint32_t yyyymmdd);
// "YYYY-MM-DDTHH:MM:SS.mmmZ" of Unix milliseconds.
std::string isoTime(std::int64_t unixMs);

class Clock {
public:
    // Reads "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM" (UTC); false for anything else.
    bool fix(std::string_view text);
    std::uint32_t today() const;
    std::int32_t secondsIntoDay() const;
    // The real time always: when a game was accepted.
    static std::int64_t nowMs();

private:
    std::optional<std::int64_t> fixed_;  // Unix seconds
};

}  // namespace server
