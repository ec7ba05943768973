// Converts the host's system clock to the handheld's file-time form.
#include "board/file_time.h"

namespace {
// 100-ns units between 1601-01-01 and the Unix epoch 1970-01-01.
constexpr uint64_t UnixEpochAsFileTime = 116444736000000000ull;
constexpr uint64_t FileTimeUnitsPerMillisecond = 10000;
}  // namespace

uint64_t fileTimeFromSystemClock(std::chrono::system_clock::time_point when) {
    // The handheld reads its clock as a calendar time with whole milliseconds before converting it.
    const auto ms = std::chrono::floor<std::chrono::milliseconds>(when.time_since_epoch()).count();
    return UnixEpochAsFileTime + static_cast<uint64_t>(ms) * FileTimeUnitsPerMillisecond;
}

uint64_t systemFileTime() { return fileTimeFromSystemClock(std::chrono::system_clock::now()); }
