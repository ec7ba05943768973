// The device kernel: clock, baton scheduling of device threads, timers firing in device time.
#include "platform/core/kernel.h"

#include <pthread.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>

#include <locale.h>
#include <pthread.h>

#include "platform/core/calendar.h"
#include "platform/core/compositor.h"
#include "platform/core/window_ops.h"

namespace plat::core {
namespace {

thread_local DeviceThread* t_self = nullptr;
std::atomic<Kernel*> g_current{nullptr};
// Retired kernels are never freed: threads a program left blocked still wait on their condition variables.
std::mutex g_retiredMutex;
std::vector<Kernel*>* g_retired = new std::vector<Kernel*>;

constexpr std::size_t MaxQueuedMessages = 10000;

// Names the calling thread where the system keeps thread names (Linux; the browser's threads go without), for
// whoever counts what wakes.
void nameThread(const char* name) {
#ifdef __linux__
    pthread_setname_np(pthread_self(), name);
#else
    (void)name;
#endif
}

}  // namespace

Kernel* kernel() { return t_self ? t_self->kernel : g_current.load(std::memory_order_acquire); }
DeviceThread* self() { return t_self; }

void endForLackOf(const std::exception& e) {
    const auto* system = dynamic_cast<const std::system_error*>(&e);
    if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) {
        std::fprintf(stderr, "quorble: not enough memory; the program ends\n");
    } else if (system != nullptr) {
        std::fprintf(stderr, "quorble: the system gives no more threads or memory (%s); the program ends\n",
                     system->code().message().c_str());
    } else {
        std::fprintf(stderr, "quorble: %s; the program ends\n", e.what());
    }
    std::fflush(stderr);
    std::_Exit(1);
}

Kernel* startKernel(const KernelConfig& config) {
    auto* k = new Kernel(config);
    if (!config.virtualTime) k->startTicker();
    g_current.store(k, std::memory_order_release);
    return k;
}

void retireKernel(Kernel* k) {
    if (!k) return;
    {
        Lock lock(k->mutex);
        k->beginShutdown();
    }
    k->stopTicker();
    std::vector<std::thread> finished;
    {
        Lock lock(k->mutex);
        for (auto& t : k->threads()) {
            if (!t->os.joinable()) continue;
            if (t->state == ThreadState::Ended) {
                finished.push_back(std::move(t->os));
            } else {
                t->os.detach();  // left blocked for good
            }
        }
        dropWindowDcs(*k);
        for (auto& w : k->windows) w->surface.reset();
    }
    for (auto& t : finished) t.join();
    Kernel* expected = k;
    g_current.compare_exchange_strong(expected, nullptr);
    std::lock_guard<std::mutex> guard(g_retiredMutex);
    g_retired->push_back(k);
}

Kernel::Kernel(const KernelConfig& cfg) : config(cfg), startReal_(std::chrono::steady_clock::now()) {
    startFileTime_ = cfg.startFileTime ? *cfg.startFileTime : hostFileTimeNow();
}

Micros Kernel::now() const {
    if (config.virtualTime) return virtualNow_.load(std::memory_order_acquire);
    auto elapsed = std::chrono::steady_clock::now() - startReal_;
    return Micros(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

std::uint64_t Kernel::presentedFrames() const {
    if (config.framesFromPresenter) return presented_;
    return now() * FramesPerSecond / 1000000;
}

std::optional<Micros> Kernel::frameTime(std::uint64_t frame) const {
    if (config.framesFromPresenter) return std::nullopt;
    return (frame * 1000000 + FramesPerSecond - 1) / FramesPerSecond;
}

void Kernel::framePresented() {
    ++presented_;
    frameWanted = false;
    // Threads waiting for this frame may run now. The timer thread is not woken: a frame moves no timer, and the
    // presenter that calls this is awake.
    schedule();
}

void Kernel::touchScreen() {
    if (presenterAsleep && wakePresenter) {
        presenterAsleep = false;
        wakePresenter();
    }
}

void Kernel::presentAtFrameBoundary(Micros at) {
    // Without a desktop window, frames follow device time: the screen is looked at once per frame boundary
    // crossed, as a display would scan it out, and composed only when something shown may have changed.
    const std::uint64_t frame = at * FramesPerSecond / 1000000;
    if (frame == checkedFrame_) return;
    checkedFrame_ = frame;
    frameWanted = false;
    presentFrame(*this);
}

// ---- Threads -------------------------------------------------------------------------------

DeviceThread* Kernel::spawn(std::function<std::uint32_t()> body, bool isMain, bool survivesShutdown) {
    if (shutting_) return nullptr;
    auto rec = std::make_unique<DeviceThread>();
    rec->id = int(threads_.size()) + 1;
    rec->kernel = this;
    rec->isMain = isMain;
    rec->survivesShutdown = survivesShutdown;
    rec->body = std::move(body);
    DeviceThread* t = rec.get();
    try {
        t->os = std::thread([this, t] { threadMain(t); });
    } catch (...) {
        return nullptr;
    }
    threads_.push_back(std::move(rec));
    kick();
    return t;
}

void quietWaits() { pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, nullptr); }

void Kernel::threadMain(DeviceThread* me) {
    quietWaits();
    t_self = me;
    // Device threads keep the C locale of their own: the host's libraries may set the process's locale for a
    // moment (SDL's video start sets the player's while its input method reads the compose table) while the
    // program runs beside them, and the program's text and numbers must not change with it.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    if (cLocale != locale_t(nullptr)) uselocale(cLocale);
    char name[16] = "program";
    if (me->survivesShutdown) {
        std::snprintf(name, sizeof name, "script");
    } else if (!me->isMain) {
        std::snprintf(name, sizeof name, "device %d", me->id);
    }
    nameThread(name);
    {
        Lock lock(mutex);
        waitForBaton(lock, me);
        if (shutting_ && !me->survivesShutdown) {
            // Never started before the program ended: stay parked without running the body.
            while (true) me->cv.wait(lock);
        }
    }
    std::uint32_t code = 0;
    try {
        code = me->body();
    } catch (const std::exception& e) {
        // Out of memory or threads: the program cannot go on, but it ends saying so rather than by an abort.
        endForLackOf(e);
    }
    finish(me, code);
}

void Kernel::finish(DeviceThread* me, std::uint32_t exitCode) {
    Lock lock(mutex);
    me->exitCode = exitCode;
    me->state = ThreadState::Ended;
    for (SentMessage* s : me->sent) s->done = true;  // their senders get 0
    me->sent.clear();
    me->posted.clear();
    timers.erase(std::remove_if(timers.begin(), timers.end(),
                                [me](const WindowTimer& t) { return t.window->thread == me; }),
                 timers.end());
    if (me->isMain) {
        programEnded_ = true;
        programExit_ = int(exitCode);
        beginShutdown();
    }
    ended.notify_all();
    sentDone.notify_all();
    if (holder_ == me) {
        holder_ = nullptr;
        last_ = me;
        schedule();
    }
    tickerWake_.notify_all();
}

void Kernel::beginShutdown() {
    shutting_ = true;
    for (auto& t : threads_) {
        if (t->survivesShutdown) t->cv.notify_all();
    }
    ended.notify_all();
    sentDone.notify_all();
    tickerWake_.notify_all();
}

// ---- The baton ---------------------------------------------------------------------------------

void Kernel::waitForBaton(Lock& lock, DeviceThread* me) {
    while (holder_ != me) {
        if (shutting_ && me->survivesShutdown) break;
        // In real time a pausing thread wakes itself at its time (the ticker only watches timers): one thread
        // woken per pause instead of two.
        if (!config.virtualTime && me->state == ThreadState::Blocked && me->wakeAt && !me->idleWait) {
            const auto due = startReal_ + std::chrono::microseconds(*me->wakeAt);
            if (std::chrono::steady_clock::now() < due) {
                me->cv.wait_until(lock, due);
                continue;
            }
            if (!holder_ && !shutting_) {
                schedule();
                if (holder_ == me) break;
            }
        }
        me->cv.wait(lock);
    }
    me->state = ThreadState::Running;
}

void Kernel::handOver(Lock& lock, DeviceThread* me) {
    if (holder_ == me) {
        holder_ = nullptr;
        last_ = me;
        schedule();
    }
    waitForBaton(lock, me);
}

void Kernel::wait(Lock& lock, DeviceThread* me, std::function<bool()> wakeWhen, std::optional<Micros> wakeAt) {
    if (shutting_) {
        if (me->survivesShutdown) return;
        while (true) me->cv.wait(lock);  // the program has ended: this thread stays parked
    }
    me->state = ThreadState::Blocked;
    me->wakeWhen = std::move(wakeWhen);
    me->wakeAt = wakeAt;
    handOver(lock, me);
    me->wakeWhen = nullptr;
    me->wakeAt.reset();
}

void Kernel::yield(Lock& lock, DeviceThread* me) {
    if (shutting_) return;
    me->state = ThreadState::Ready;
    handOver(lock, me);
}

void Kernel::settle(Lock& lock, DeviceThread* me) {
    if (shutting_) return;
    me->state = ThreadState::Blocked;
    me->idleWait = true;
    handOver(lock, me);
    me->idleWait = false;
}

void Kernel::kick() {
    schedule();
    if (!config.virtualTime) tickerWake_.notify_all();
    touchScreen();
}

bool Kernel::runnable(const DeviceThread& t, Micros at) const {
    if (t.state == ThreadState::Ready) return true;
    if (t.state != ThreadState::Blocked) return false;
    if (t.idleWait) return false;
    if (t.wakeAt && at >= *t.wakeAt) return true;
    return t.wakeWhen && t.wakeWhen();
}

DeviceThread* Kernel::pickRunnable(Micros at) {
    const std::size_t n = threads_.size();
    if (n == 0) return nullptr;
    const std::size_t start = last_ ? std::size_t(last_->id) % n : 0;  // the one after the last holder
    for (std::size_t i = 0; i < n; ++i) {
        DeviceThread* t = threads_[(start + i) % n].get();
        if (runnable(*t, at)) return t;
    }
    for (std::size_t i = 0; i < n; ++i) {
        DeviceThread* t = threads_[(start + i) % n].get();
        if (t->state == ThreadState::Blocked && t->idleWait) return t;
    }
    return nullptr;
}

std::optional<Micros> Kernel::nextWake() const {
    std::optional<Micros> best;
    auto consider = [&best](Micros t) {
        if (!best || t < *best) best = t;
    };
    if (config.virtualTime) {
        for (const auto& t : threads_) {
            if (t->state == ThreadState::Blocked && t->wakeAt) consider(*t->wakeAt);
        }
    }
    for (const WindowTimer& t : timers) {
        if (!t.pending) consider(t.due);  // a pending timer changes nothing when it expires again
    }
    return best;
}

void Kernel::schedule() {
    if (holder_ || shutting_) return;
    while (true) {
        const Micros at = now();
        if (!config.framesFromPresenter) presentAtFrameBoundary(at);
        fireTimers(at);
        if (DeviceThread* next = pickRunnable(at)) {
            holder_ = next;
            next->cv.notify_all();
            return;
        }
        if (!config.virtualTime) return;  // the ticker wakes the device at the next deadline
        std::optional<Micros> wake = nextWake();
        if (!wake) {
            // Nothing can ever happen again in virtual time: end the run rather than hang.
            stalled_ = true;
            beginShutdown();
            return;
        }
        virtualNow_.store(std::max(*wake, at), std::memory_order_release);
    }
}

// ---- Timers and queues -----------------------------------------------------------------------

void Kernel::postToThread(DeviceThread* thread, const Message& message) {
    if (thread->posted.size() >= MaxQueuedMessages) return;
    thread->posted.push_back(message);
}

bool Kernel::post(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (!alive(window) || window->remote || !window->thread) return false;
    DeviceThread* t = window->thread;
    if (t->state == ThreadState::Ended || t->posted.size() >= MaxQueuedMessages) return false;
    t->posted.push_back(Message{window, message, wParam, lParam});
    kick();
    return true;
}

void Kernel::fireTimers(Micros at) {
    for (WindowTimer& t : timers) {
        if (at < t.due) continue;
        if (!t.pending && t.window->thread && t.window->thread->state != ThreadState::Ended) {
            t.window->thread->posted.push_back(Message{t.window, MsgTimer, t.id, 0});
            t.pending = true;
        }
        while (t.due <= at) t.due += t.period;
    }
}

// ---- The real-time ticker ----------------------------------------------------------------------

void Kernel::startTicker() {
    ticker_ = std::thread([this] { tickerMain(); });
}

void Kernel::stopTicker() {
    {
        Lock lock(mutex);
        tickerStop_ = true;
        tickerWake_.notify_all();
    }
    if (ticker_.joinable()) ticker_.join();
}

void Kernel::tickerMain() {
    quietWaits();
    nameThread("device timers");
    Lock lock(mutex);
    while (!tickerStop_) {
        if (!shutting_) {
            fireTimers(now());
            schedule();
        }
        std::optional<Micros> wake = shutting_ ? std::nullopt : nextWake();
        if (wake) {
            tickerWake_.wait_until(lock, startReal_ + std::chrono::microseconds(*wake));
        } else {
            tickerWake_.wait(lock);
        }
    }
}

}  // namespace plat::core
