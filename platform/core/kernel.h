// The device kernel: one lock over all window-system state, the device clock, and the baton that lets
// exactly one device thread run at a time (so a virtual-time run is deterministic and game threads share
// their data without races).
#pragma once

#include <atomic>
#include <chrono>
#include <bitset>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/core/compositor.h"
#include "platform/core/window_impl.h"
#include "platform/window.h"

namespace plat::core {

using Micros = std::uint64_t;
using Lock = std::unique_lock<std::mutex>;

// For each thread the device runs, first: no thread is ever cancelled, and saying so lets a waiting thread wait in
// one piece (a browser's threads otherwise wake every 100 ms to look for a cancellation).
void quietWaits();

// Frames are presented at every 1/60 s of device time (or as the desktop window presents them).
constexpr std::uint64_t FramesPerSecond = 60;

// How many destroyed windows the kernel keeps before freeing the oldest.
constexpr std::size_t GraveyardSize = 64;

struct SentMessage {
    Window* window = nullptr;
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
    LResult result = 0;
    bool done = false;
};

enum class ThreadState { Ready, Running, Blocked, Ended };

// One thread of the device: the program's main thread, a thread made by createThread, or the script driver.
struct DeviceThread {
    int id = 0;  // creation order, from 1; the baton passes round in this order
    Kernel* kernel = nullptr;
    std::condition_variable cv;  // signalled when the baton is handed to this thread
    ThreadState state = ThreadState::Ready;

    // While blocked: runnable once `wakeWhen` holds or device time reaches `wakeAt`.
    std::function<bool()> wakeWhen;
    std::optional<Micros> wakeAt;
    bool idleWait = false;          // runnable only when no other device thread is
    bool survivesShutdown = false;  // the script driver: released when the program ends
    bool isMain = false;

    std::deque<Message> posted;
    std::deque<SentMessage*> sent;
    bool quitPosted = false;
    int quitCode = 0;

    std::bitset<256> keysHeld;   // as of the last key message it fetched (keyHeld)

    bool drew = false;           // drew on a window since its last 0-ms pause
    std::uint64_t drawFrame = 0;  // frames presented when it drew

    std::function<std::uint32_t()> body;
    std::uint32_t exitCode = 0;
    std::thread os;
};

struct WindowTimer {
    Window* window = nullptr;
    std::uintptr_t id = 0;
    Micros period = 0;
    Micros due = 0;
    bool pending = false;  // its MsgTimer waits in the queue
};

struct KernelConfig {
    bool virtualTime = false;           // the clock jumps; threads never wait for the host's time
    bool framesFromPresenter = false;   // a desktop window presents frames (else they follow device time)
    std::optional<std::uint64_t> startFileTime;  // the wall clock at device time 0; else the host's time
};

class Kernel {
public:
    explicit Kernel(const KernelConfig& config);
    Kernel(const Kernel&) = delete;
    Kernel& operator=(const Kernel&) = delete;

    const KernelConfig config;
    std::mutex mutex;

    // ---- Clock (callable without the lock) ----
    Micros now() const;
    std::uint64_t startFileTime() const { return startFileTime_; }

    // ---- Frames (lock held) ----
    std::uint64_t presentedFrames() const;
    std::optional<Micros> frameTime(std::uint64_t frame) const;  // device time of a frame, when time decides
    void framePresented();                                      // the desktop window showed a frame

    // ---- Threads and the baton (lock held) ----
    DeviceThread* spawn(std::function<std::uint32_t()> body, bool isMain, bool survivesShutdown);
    // Gives up the baton until `wakeWhen` holds or device time reaches `wakeAt`, then waits to get it back.
    void wait(Lock& lock, DeviceThread* self, std::function<bool()> wakeWhen, std::optional<Micros> wakeAt);
    // Lets every other runnable thread run first (round robin), then continues.
    void yield(Lock& lock, DeviceThread* self);
    // Waits until no other device thread can run without device time passing.
    void settle(Lock& lock, DeviceThread* self);
    // Something changed that may let a blocked thread run: hand the baton on if nobody holds it.
    void kick();
    void beginShutdown();
    bool shuttingDown() const { return shutting_; }
    bool programEnded() const { return programEnded_; }
    // Virtual time only: every thread waited with nothing due to wake one, so the run was ended.
    bool stalled() const { return stalled_; }
    int programExitCode() const { return programExit_; }
    std::vector<std::unique_ptr<DeviceThread>>& threads() { return threads_; }
    std::condition_variable ended;      // a thread ended or the device shuts down (for host threads)
    std::condition_variable sentDone;   // a message sent by a host thread was handled

    // ---- Window system state (lock held) ----
    std::map<std::u16string, WindowClass> classes;
    std::vector<std::unique_ptr<Window>> windows;    // live windows in creation order
    // The last GraveyardSize destroyed windows: a handle kept a little past its window's end never names a new one.
    std::deque<std::unique_ptr<Window>> graveyard;
    std::unordered_set<const Window*> live;
    std::vector<Window*> zOrder;  // top-level windows, bottom first
    Window* foreground = nullptr;
    Window* focus = nullptr;
    Window* capture = nullptr;
    bool stylusDown = false;
    bool navPressed = false;
    bool altAlone = false;  // Alt is down and nothing else was pressed since: its release is the menu key
    Window* navDoneTarget = nullptr;
    Window* navStrokeTarget = nullptr;  // takes strokes begun on the navigation bar while a menu is open
    Window* acceleratorTarget = nullptr;
    std::vector<WindowTimer> timers;  // creation order
    std::set<Dc*> windowDcs;
    std::uint64_t windowSerial = 0;
    bool anyWindowCreated = false;

    bool alive(const Window* window) const { return window && live.count(window) != 0; }
    // Posts to the owner thread's queue (false when the window is gone or its thread ended).
    bool post(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
    void postToThread(DeviceThread* thread, const Message& message);
    void fireTimers(Micros at);

    // ---- The screen's presentation (lock held) ----
    // A window context was made or released on a shown window: what it drew may need presenting.
    std::uint64_t drawSerial = 0;
    // A thread waits for the next frame boundary (a 0-ms pause after drawing).
    bool frameWanted = false;
    ScreenState screen;               // what the last composed frame was made of and showed
    std::uint64_t composedFrames = 0;  // frames composed because something shown may have changed
    std::uint64_t shownFrames = 0;     // frames whose picture differed from the one before, presented
    bool logFrames = false;            // tests: keep a hash of every presented picture
    std::vector<std::uint64_t> frameLog;
    // Something shown changed or a frame boundary is wanted: the desktop window, if asleep, looks again.
    void touchScreen();
    // Set by the desktop window: wakes its loop (called with the lock held, only while it sleeps).
    std::function<void()> wakePresenter;
    bool presenterAsleep = false;

    // ---- The host (desktop window or none) ----
    std::function<void()> raiseDesktopWindow;  // brings the desktop window to the front; may be empty
    std::string instanceSocket;                // where another copy of the program can be asked
    bool servesInstance = false;               // this copy answers on that socket

    void startTicker();
    void stopTicker();

private:
    void schedule();
    void waitForBaton(Lock& lock, DeviceThread* self);
    void handOver(Lock& lock, DeviceThread* self);
    DeviceThread* pickRunnable(Micros at);
    bool runnable(const DeviceThread& thread, Micros at) const;
    std::optional<Micros> nextWake() const;
    void threadMain(DeviceThread* self);
    void finish(DeviceThread* self, std::uint32_t exitCode);
    void tickerMain();
    void presentAtFrameBoundary(Micros at);

    std::uint64_t startFileTime_ = 0;
    std::chrono::steady_clock::time_point startReal_;
    std::atomic<Micros> virtualNow_{0};
    std::uint64_t presented_ = 0;
    std::uint64_t checkedFrame_ = 0;  // headless: the last frame boundary the screen was looked at

    std::vector<std::unique_ptr<DeviceThread>> threads_;
    DeviceThread* holder_ = nullptr;
    DeviceThread* last_ = nullptr;
    bool shutting_ = false;
    bool programEnded_ = false;
    int programExit_ = 0;
    bool stalled_ = false;

    std::thread ticker_;
    std::condition_variable tickerWake_;
    bool tickerStop_ = false;
};

// The running device: the calling device thread's kernel, else the current one (null when none runs).
Kernel* kernel();
// The calling thread's device record; null on host threads (the desktop window, tests' own threads).
DeviceThread* self();

// Makes a new device current; retiring keeps it allocated so that threads left blocked in it stay harmless.
// Ends the process with one line on standard error for a failure the program cannot go on after (no memory, no
// thread to be had) and exit status 1, rather than by an abort.
[[noreturn]] void endForLackOf(const std::exception& e);

Kernel* startKernel(const KernelConfig& config);
void retireKernel(Kernel* kernel);

}  // namespace plat::core
