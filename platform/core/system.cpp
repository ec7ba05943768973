// Threads, pauses and the device clock (system.h) on top of the kernel's baton.
#include "platform/system.h"

#include <chrono>
#include <thread>

#include "platform/core/calendar.h"
#include "platform/core/kernel.h"

namespace plat {

// Gives a program threads, pauses and clock readings on top of the kernel. A Thread is a heap
// handle that pairs a kernel with one of its thread records: createThread makes it, waitForThread
// blocks on the record's state, and closeThread frees it, after which it must not be used. Thread
// states are read under the kernel mutex. With no kernel running, pauses and file time come from
// the host, and deviceMs gives 0.
struct Thread {
    core::Kernel* kernel = nullptr;
    core::DeviceThread* rec = nullptr;
};

using core::DeviceThread;
using core::Kernel;
using core::Lock;
using core::ThreadState;

Thread* createThread(ThreadProc proc, void* arg) {
    Kernel* k = core::kernel();
    if (!proc || !k) return nullptr;
    Lock lock(k->mutex);
    DeviceThread* t = k->spawn([proc, arg] { return proc(arg); }, false, false);
    if (!t) return nullptr;
    return new Thread{k, t};
}

void waitForThread(Thread* thread) {
    if (!thread) return;
    Kernel* k = thread->kernel;
    DeviceThread* t = thread->rec;
    auto ended = [t] { return t->state == ThreadState::Ended; };
    Lock lock(k->mutex);
    DeviceThread* me = core::self();
    // A device thread waits through the kernel, and a thread from outside waits on the condition
    // variable. Both also return at shutdown, so a return does not prove that the thread has
    // ended.
    if (me && me->kernel == k) {
        while (!ended() && !k->shuttingDown()) k->wait(lock, me, ended, std::nullopt);
    } else {
        k->ended.wait(lock, [&] { return ended() || k->shuttingDown(); });
    }
}

void closeThread(Thread* thread) {
    if (!thread) return;
    std::thread finished;
    {
        Lock lock(thread->kernel->mutex);
        // A thread that is still running is not joined; its record keeps the OS thread and only
        // the handle goes away.
        if (thread->rec->state == ThreadState::Ended && thread->rec->os.joinable()) {
            finished = std::move(thread->rec->os);
        }
    }
    // Joined after the lock is released, since a thread on its way out may still need the mutex.
    if (finished.joinable()) finished.join();
    delete thread;
}

void sleepMs(std::uint32_t ms) {
    DeviceThread* me = core::self();
    Kernel* k = core::kernel();
    if (!me || !k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    Lock lock(k->mutex);
    if (ms > 0) {
        k->wait(lock, me, nullptr, k->now() + core::Micros(ms) * 1000);
        return;
    }
    if (me->drew) {
        // Whatever was drawn must reach a presented frame before the thread draws again.
        me->drew = false;
        // With a mark of 7, the pause lasts until more than 7 frames were presented or until the
        // time of frame 8. If 8 are already out, it only yields.
        const std::uint64_t mark = me->drawFrame;
        if (k->presentedFrames() <= mark) {
            k->frameWanted = true;
            k->touchScreen();
            k->wait(lock, me, [k, mark] { return k->presentedFrames() > mark; }, k->frameTime(mark + 1));
            return;
        }
    }
    k->yield(lock, me);
}

SystemTime systemTime() { return core::fileTimeToSystemTime(fileTimeNow()); }

std::uint64_t systemTimeToFileTime(const SystemTime& time) { return core::calendarToFileTime(time); }

std::uint64_t fileTimeNow() {
    Kernel* k = core::kernel();
    if (!k) return core::hostFileTimeNow();
    // File time counts 100 ns steps, ten to a microsecond: 1,500,000 microseconds add 15,000,000.
    return k->startFileTime() + k->now() * 10;
}

std::uint64_t deviceMs() {
    Kernel* k = core::kernel();
    return k ? k->now() / 1000 : 0;
}

}  // namespace plat
