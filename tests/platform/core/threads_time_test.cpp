// Device threads, pauses, frame pacing and the device clock, in virtual and in real time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <chrono>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "core_test_support.h"
#include "platform/core/calendar.h"
#include "platform/core/test_device.h"
#include "platform/gfx.h"
#include "platform/system.h"
#include "platform/window.h"

using namespace plat;
using core_test::makeWindow;

namespace {

// Checks the calendar conversions, then the device's clock, frame pacing and threads. In virtual
// time device milliseconds advance only through pauses and waits, so those tests compare exact
// values; in real time they check lower bounds. The first value of the device's settings chooses
// between the two, true for virtual. Thread functions report through globals that the tests set up
// before each run. The last test starves a device of address space in a process of its own.
constexpr std::uint64_t Jan2024 = 133485408000000000ULL;  // 2024-01-01 00:00 UTC (a Monday)

TEST(Calendar, FileTimesAndDatesConvertBothWays) {
    struct Case {
        SystemTime date;
        std::uint64_t fileTime;
    };
    // The third number is the day of the week, Monday being 1, and the fourth the day of the
    // month. 29 February 2024 is 31 + 28 = 59 days after 1 January, its last millisecond adds
    // 86399999 ms, and a millisecond is 10000 file time units.
    const Case cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 4, 1, 0, 0, 0, 0}, core::UnixEpochFileTime},
        {{2024, 1, 1, 1, 0, 0, 0, 0}, Jan2024},
        {{2024, 2, 4, 29, 23, 59, 59, 999}, Jan2024 + (59ULL * 86400000 + 86399999) * 10000},
        {{2100, 3, 1, 1, 12, 30, 0, 5}, 157520610000050000ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(systemTimeToFileTime(c.date), c.fileTime) << c.date.year << "-" << c.date.month << "-" << c.date.day;
        const SystemTime back = core::fileTimeToSystemTime(c.fileTime);
        EXPECT_EQ(back.year, c.date.year);
        EXPECT_EQ(back.month, c.date.month);
        EXPECT_EQ(back.day, c.date.day);
        EXPECT_EQ(back.dayOfWeek, c.date.dayOfWeek);
        EXPECT_EQ(back.hour, c.date.hour);
        EXPECT_EQ(back.minute, c.date.minute);
        EXPECT_EQ(back.second, c.date.second);
        EXPECT_EQ(back.milliseconds, c.date.milliseconds);
    }
}

TEST(Calendar, ImpossibleDatesGiveZero) {
    // The day of the week is left at 0 throughout and is not what gets a row refused: the accepted
    // date in 2000 below was a Tuesday and has 0 as well. 31 December 1600 is the day before file
    // times begin.
    const SystemTime bad[] = {
        {2023, 2, 0, 29, 0, 0, 0, 0},  // no leap day in 2023
        {2024, 4, 0, 31, 0, 0, 0, 0},  {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 0, 0, 1, 0, 0, 0, 0},
        {2024, 1, 0, 0, 0, 0, 0, 0},   {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 60, 0, 0},
        {2024, 1, 0, 1, 0, 0, 60, 0},  {2024, 1, 0, 1, 0, 0, 0, 1000}, {1600, 12, 0, 31, 0, 0, 0, 0},
        {1900, 2, 0, 29, 0, 0, 0, 0},  // 1900 was no leap year
    };
    for (const SystemTime& t : bad) EXPECT_EQ(systemTimeToFileTime(t), 0u) << t.year << "-" << t.month << "-" << t.day;
    EXPECT_NE(systemTimeToFileTime({2000, 2, 0, 29, 0, 0, 0, 0}), 0u);  // 2000 was one
}

TEST(DeviceClock, StartsAtTheGivenTimeAndFollowsDeviceTime) {
    // 90061001 ms is 86400000 + 3600000 + 60000 + 1000 + 1, one each of day, hour, minute, second
    // and millisecond. After the 250 ms pause the milliseconds therefore read 251.
    test::TestDevice device({true, Jan2024 + 10000ULL * 90061001, false, {}});  // 1 day 1:01:01.001 later
    device.run(test::asMain([] {
        EXPECT_EQ(deviceMs(), 0u);
        sleepMs(250);
        EXPECT_EQ(deviceMs(), 250u);
        const SystemTime t = systemTime();
        EXPECT_EQ(t.day, 2);
        EXPECT_EQ(t.hour, 1);
        EXPECT_EQ(t.minute, 1);
        EXPECT_EQ(t.second, 1);
        EXPECT_EQ(t.milliseconds, 251);
        EXPECT_EQ(fileTimeNow(), Jan2024 + 10000ULL * (90061001 + 250));
    }));
}

TEST(Pacing, AZeroPauseAfterDrawingWaitsForTheNextFrame) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* w = makeWindow(StyleVisible, {0, 26, 240, 320});
        sleepMs(0);  // nothing drawn: only yields
        EXPECT_EQ(deviceMs(), 0u);
        // Taking a window's context and giving it back counts as drawing, even though no pixel is
        // set.
        releaseDc(w, getWindowDc(w));
        sleepMs(0);  // the frame at 1/60 s shows it
        // The first frame is due at 1000 / 60 = 16.67 ms, which reads as 16.
        EXPECT_EQ(deviceMs(), 16u);
        sleepMs(0);  // drew nothing since that frame
        EXPECT_EQ(deviceMs(), 16u);
        for (int i = 0; i < 60; ++i) {
            releaseDc(w, getWindowDc(w));
            sleepMs(0);
        }
        // 61 * 1000 / 60 = 1016.67 reads as 1016. The fractions must not be lost from frame to
        // frame: 61 steps of 16 ms would end at 976.
        EXPECT_EQ(deviceMs(), 1016u);  // one frame each: 61 frames after the start
        releaseDc(w, getWindowDc(w));
        sleepMs(40);  // a real pause is taken as asked, however drawn
        // 1016 + 40 = 1056, which lies between the frames at 1050 and 1066: the pause is not
        // stretched to a boundary.
        EXPECT_EQ(deviceMs(), 1056u);
    }));
}

std::uint32_t sleeper(void* arg) {
    sleepMs(*static_cast<std::uint32_t*>(arg));
    return 7;
}

TEST(Threads, WaitingForAThreadLastsUntilItEndsAndReturnsAtOnceAfterwards) {
    test::TestDevice device;
    device.run(test::asMain([] {
        // The thread reads this local through a pointer, so main has to wait for the thread before
        // leaving the function.
        std::uint32_t pause = 120;
        Thread* t = createThread(sleeper, &pause);
        EXPECT_NE(t, nullptr);
        waitForThread(t);
        EXPECT_EQ(deviceMs(), 120u);
        waitForThread(t);
        EXPECT_EQ(deviceMs(), 120u);
        closeThread(t);
        waitForThread(nullptr);
        EXPECT_EQ(createThread(nullptr, nullptr), nullptr);
    }));
    EXPECT_EQ(device.leftoverThreads(), 0);
}

// Two threads that pause with different periods record the order in which they ran.
std::vector<std::string>* g_trace = nullptr;
// Two threads run this with different periods. The shared trace needs no lock, because a device
// thread keeps the device until it waits.
std::uint32_t tracer(void* arg) {
    const auto period = *static_cast<std::uint32_t*>(arg);
    for (int i = 0; i < 20; ++i) {
        g_trace->push_back(std::to_string(period) + "@" + std::to_string(deviceMs()));
        // Every third pause, starting with the first, is zero and only yields, so the trace also
        // records the order of threads that are ready at the same millisecond.
        sleepMs(i % 3 == 0 ? 0 : period);
    }
    return 0;
}

std::vector<std::string> traceRun() {
    std::vector<std::string> trace;
    // The global points at a local vector. It is set before the threads exist and cleared after
    // the run, when both have been waited for.
    g_trace = &trace;
    test::TestDevice device;
    device.run(test::asMain([] {
        std::uint32_t a = 7, b = 5;
        Thread* ta = createThread(tracer, &a);
        Thread* tb = createThread(tracer, &b);
        for (int i = 0; i < 10; ++i) {
            g_trace->push_back("main@" + std::to_string(deviceMs()));
            sleepMs(11);
        }
        waitForThread(ta);
        waitForThread(tb);
        closeThread(ta);
        closeThread(tb);
    }));
    g_trace = nullptr;
    return trace;
}

TEST(VirtualTime, ThreadsInterleaveTheSameWayEveryRun) {
    const auto first = traceRun();
    // Two threads with 20 entries each and 10 from main.
    ASSERT_EQ(first.size(), 50u);
    EXPECT_EQ(first, traceRun());
    // Main writes first although both threads were created before: creating a thread does not hand
    // the device over.
    EXPECT_EQ(first.front(), "main@0");
}

// In real time too, device threads never run at the same moment: each holds the device until it waits.
std::atomic<bool> g_busy{false};
std::atomic<bool> g_overlap{false};
std::uint32_t worker(void*) {
    for (int i = 0; i < 40; ++i) {
        // exchange sets the flag and returns its old value in one step. If it was already set,
        // another thread is between this line and the reset below, which means that two ran
        // together.
        if (g_busy.exchange(true)) g_overlap = true;
        // Spins without any device call, so the thread keeps the device for 200 microseconds of
        // real time in which another could wrongly start.
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (std::chrono::steady_clock::now() < until) {
        }
        g_busy = false;
        // Alternates between yielding and a 1 ms pause. The 20 odd rounds of 40 give the 20 ms
        // that the test expects as a minimum.
        sleepMs(std::uint32_t(i % 2));
    }
    return 0;
}

TEST(RealTime, DeviceThreadsNeverRunTogether) {
    g_overlap = false;
    test::TestDevice device({false, Jan2024, false, {}});
    device.run(test::asMain([] {
        Thread* a = createThread(worker, nullptr);
        Thread* b = createThread(worker, nullptr);
        // The main thread takes part as the third worker.
        worker(nullptr);
        waitForThread(a);
        waitForThread(b);
        closeThread(a);
        closeThread(b);
        EXPECT_GE(deviceMs(), 20u);  // the 1-ms pauses were real
    }));
    EXPECT_FALSE(g_overlap.load());
}

TEST(RealTime, TimersAndPausesFollowTheHostClock) {
    test::TestDevice device({false, Jan2024, false, {}});
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* w = makeWindow(0, {0, 26, 10, 10});
        const auto start = std::chrono::steady_clock::now();
        setTimer(w, 5, 30);
        Message m;
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.message, MsgTimer);
        EXPECT_EQ(m.wParam, 5u);
        // Allows one millisecond less than the 30 asked for, and sets no upper limit, as a busy
        // host may deliver the timer late.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(29));
        EXPECT_GE(deviceMs(), 29u);
    }));
}

TEST(Threads, TheExitCodeOfMainIsTheRunsResult) {
    test::TestDevice device;
    EXPECT_EQ(device.run([] { return 42; }), 42);
}

}  // namespace

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
namespace {

// Leaves the process a few megabytes more address space than it uses now: no thread stack fits in that.
void limitAddressSpace() {
    // Stays 0 if the size cannot be read; the limit is then 4 MiB alone.
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first number in statm is the process's total virtual size in pages.
        if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
        std::fclose(statm);
    }
    // With 10000 pages of 4096 bytes this is 40960000 + 4194304 = 45154304 bytes.
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (4u << 20);
    const rlimit r{limit, limit};
    setrlimit(RLIMIT_AS, &r);
}

}  // namespace
#endif

TEST(ThreadsDeathTest, AThreadThatCannotBeMadeAtStartEndsWithOneLineNotAnAbort) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' runtimes need address space of their own";
#else
    // This style runs the test program anew for the child, so the child does not inherit the state
    // of threads from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in the child process, so the address limit never touches the tests in the
    // parent. The pattern is matched against the child's error output and is anchored at both
    // ends, so an added abort message would fail it.
    EXPECT_EXIT(
        {
            limitAddressSpace();
            // Real time: the device's ticker thread is made as it starts.
            plat::test::TestDevice device({false, 133485408000000000ULL, false, {}});
            device.run([] { return 0; });
        },
        testing::ExitedWithCode(1), "^quorble: the system gives no more threads or memory .*; the program ends\n$");
#endif
}
