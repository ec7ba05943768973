// Conversions between file times (100 ns since 1601-01-01 UTC) and calendar dates.
#pragma once

#include <cstdint>

#include "platform/system.h"

namespace plat::core {

constexpr std::uint64_t FileTimeTicksPerMs = 10000;
constexpr std::uint64_t UnixEpochFileTime = 116444736000000000ULL;  // 1970-01-01 as a file time

std::uint64_t hostFileTimeNow();
SystemTime fileTimeToSystemTime(std::uint64_t fileTime);
// 0 when a field is out of range (month 13, 31 April, hour 24...).
std::uint64_t calendarToFileTime(const SystemTime& time);

}  // namespace plat::core
