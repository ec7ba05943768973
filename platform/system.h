// Threads and time of the device. Every wait goes through the device clock, which can run in virtual time.
#pragma once

#include <cstdint>

namespace plat {

struct Thread;
using ThreadProc = std::uint32_t (*)(void* arg);

// Null when the thread cannot be created.
Thread* createThread(ThreadProc proc, void* arg);
// Waits without limit; returns at once for a thread that has ended. Null returns at once.
void waitForThread(Thread* thread);
void closeThread(Thread* thread);

// Pauses the calling thread for ms of device time. A pause of 0 yields; after the thread has drawn on a window
// it waits for the next presented frame, so that every drawn frame is seen.
void sleepMs(std::uint32_t ms);

struct SystemTime {
    std::uint16_t year = 0, month = 0, dayOfWeek = 0, day = 0;
    std::uint16_t hour = 0, minute = 0, second = 0, milliseconds = 0;
};
// The device's wall clock (UTC): the host's time, or the start time given to the device plus device time elapsed.
SystemTime systemTime();
// 100-nanosecond units since 1601-01-01 UTC.
std::uint64_t systemTimeToFileTime(const SystemTime& time);
std::uint64_t fileTimeNow();
// Milliseconds of device time since the device started.
std::uint64_t deviceMs();

}  // namespace plat
