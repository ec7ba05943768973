// A headless device for tests: virtual time by default, a fresh temporary root, the test's own code as the
// device's main thread, and the input the script driver uses.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/surface.h"

namespace plat::test {

struct TestDeviceOptions {
    bool virtualTime = true;                             // false: the device clock follows the host's
    std::uint64_t startFileTime = 133485408000000000ULL;  // the device clock at the start: 2024-01-01 00:00 UTC
    bool singleInstance = false;                         // answer other copies on the root's socket
    std::filesystem::path root;                          // empty: a fresh temporary folder, removed afterwards
};

class TestDevice {
public:
    explicit TestDevice(TestDeviceOptions options = {});
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;
    ~TestDevice();

    // Starts a fresh device on the root, runs `main` as its main thread and returns main's result once it has
    // returned. Script lines (the commands of --script, see SCRIPT.md) are fed by a driver thread once the
    // program has a window; a bad line or a failed command makes run() return non-zero (see scriptError()).
    // In virtual time a run in which every thread waits with nothing due to wake one ends with 4 (a deadlock).
    int run(const std::function<int()>& main, const std::vector<std::string>& script = {});

    const std::filesystem::path& root() const { return root_; }
    const std::string& scriptError() const { return scriptError_; }
    int leftoverThreads() const { return leftoverThreads_; }  // device threads main left running

private:
    TestDeviceOptions options_;
    std::filesystem::path root_;
    bool ownsRoot_ = false;
    std::string scriptError_;
    int leftoverThreads_ = 0;
};

// Wraps a test body that returns nothing (so gtest's ASSERT_ macros work in it) as a device main returning 0.
template <typename Body>
std::function<int()> asMain(Body body) {
    return [body]() mutable {
        body();
        return 0;
    };
}

// For code on a device thread of a running test device: input delivered as the desktop window delivers it
// (screen coordinates), and the composed screen.
void stylusDown(std::int32_t x, std::int32_t y);
void stylusMove(std::int32_t x, std::int32_t y);
void stylusUp(std::int32_t x, std::int32_t y);
void tap(std::int32_t x, std::int32_t y);
void typeText(std::u16string_view text);
bool pressKey(std::string_view name);  // a key name of the script's `press`; false when unknown
void closeProgram();                   // as the desktop window's close button
void settle();                         // lets every other device thread run until it waits for something
Bitmap captureScreen();

// What the device's display did since the run started: frames composed, and frames presented (a frame is presented
// when its picture differs from the one before). With `logFrames(true)`, a hash of each presented picture is kept.
struct FrameCounts {
    std::uint64_t composed = 0;
    std::uint64_t presented = 0;
};
FrameCounts frameCounts();
void logFrames(bool on);
std::vector<std::uint64_t> presentedFrames();  // the hashes logged so far

// What exists now, for tests that look for what showing and closing leaves behind: the windows the kernel holds
// (live ones, and destroyed ones it keeps a while), and drawing contexts and bitmaps of every kind.
struct LiveObjects {
    std::size_t windows = 0;
    std::size_t destroyedWindowsKept = 0;
    std::int64_t contexts = 0;
    std::int64_t bitmaps = 0;
};
LiveObjects liveObjects();

}  // namespace plat::test
