// The frame trace: opened on first use from the environment, one flushed line per event.
#include "platform/core/frame_log.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/surface.h"

namespace plat::core {
namespace {

// Writes a line for each logged press or frame to a file named by the environment, and does
// nothing when none is named. The log is built on first use, and its mutex keeps lines whole when
// several threads write. Lines are flushed at once, so a reader sees events as they happen.
struct FrameLog {
    std::mutex mutex;
    std::FILE* file = nullptr;
    Rect probe{0, 0, 1, 1};
    std::uint64_t frames = 0;

    FrameLog() {
        const char* path = std::getenv("QUORBLE_FRAME_LOG");
        if (!path || !*path) return;
        file = std::fopen(path, "w");
        int x = 0, y = 0, w = 1, h = 1;
        // Unless all four numbers parse, the probe stays the single pixel at 0,0. It is clipped to
        // the screen so logFrame() can index without checks: 230,310,20,20 becomes the 10 x 10
        // corner.
        if (const char* p = std::getenv("QUORBLE_FRAME_PROBE"); p && std::sscanf(p, "%d,%d,%d,%d", &x, &y, &w, &h) == 4)
            probe = intersectRect(Rect{x, y, x + w, y + h}, Rect{0, 0, ScreenWidth, ScreenHeight});
    }
};

FrameLog& frameLog() {
    static FrameLog* log = new FrameLog;  // lives to the end: the display thread may log during exit
    return *log;
}

long long monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool frameLogOn() { return frameLog().file != nullptr; }

void logPress(Point p) {
    FrameLog& log = frameLog();
    if (!log.file) return;
    std::lock_guard<std::mutex> guard(log.mutex);
    // The clock is read with the mutex held, so times never run backwards down the file.
    std::fprintf(log.file, "press %lld %d %d\n", monotonicNs(), p.x, p.y);
    std::fflush(log.file);
}

void logFrame(const std::vector<std::uint16_t>& screen) {
    FrameLog& log = frameLog();
    if (!log.file || screen.size() != std::size_t(ScreenWidth) * ScreenHeight) return;
    std::lock_guard<std::mutex> guard(log.mutex);
    std::uint64_t h = 1469598103934665603ULL;
    for (std::int32_t y = log.probe.top; y < log.probe.bottom; ++y)
        for (std::int32_t x = log.probe.left; x < log.probe.right; ++x)
            h = (h ^ screen[std::size_t(y) * ScreenWidth + std::size_t(x)]) * 1099511628211ULL;
    // A probe clipped to nothing has no first pixel, so 0 is logged.
    const std::uint16_t pixel = log.probe.bottom > log.probe.top && log.probe.right > log.probe.left
                                    ? screen[std::size_t(log.probe.top) * ScreenWidth + std::size_t(log.probe.left)]
                                    : 0;
    std::fprintf(log.file, "frame %lld %llu %016llx %u\n", monotonicNs(), (unsigned long long)++log.frames,
                 (unsigned long long)h, unsigned(pixel));
    std::fflush(log.file);
}

}  // namespace plat::core
