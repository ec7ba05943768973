// Message queues: posting, sending across threads, fetching with paint last, translation, timers.
#include <algorithm>
#include <atomic>

#include "platform/core/kernel.h"
#include "platform/core/key_menu.h"
#include "platform/core/window_ops.h"
#include "platform/window.h"

namespace plat {
namespace core {
namespace {

// Runs one message another thread sent to this one, with the lock released while the procedure runs.
void serveOneSent(Lock& lock, Kernel& k, DeviceThread* me) {
    // The queue holds a pointer into the sender's stack frame, valid because sendMessage does not
    // return while its entry is queued or being handled. Popping it before the call keeps a
    // getMessage inside the procedure from serving it twice.
    SentMessage* s = me->sent.front();
    me->sent.pop_front();
    // The window may have been destroyed since the message was queued. The sender then gets 0, but
    // is still marked done and woken.
    const bool target = k.alive(s->window) && !s->window->remote;
    WindowProc proc = target ? s->window->windowClass.proc : nullptr;
    lock.unlock();
    LResult result = 0;
    if (target) result = proc ? proc(s->window, s->message, s->wParam, s->lParam) : defWindowProc(s->window, s->message, s->wParam, s->lParam);
    lock.lock();
    // The result goes in before done, both under the lock. Once the lock is free the sender may
    // return and end the life of `s`, so nothing may touch it after that.
    s->result = result;
    s->done = true;
    k.sentDone.notify_all();
    k.kick();
}

// Atomic because the setter and defWindowProc use it without the kernel lock.
std::atomic<KeyMenuHandler> keyMenuHandler{nullptr};

// getMessage calls this with the lock held as a MsgTimer leaves the queue. If the timer was killed
// meanwhile, no entry matches and nothing changes.
void timerRetrieved(Kernel& k, Window* w, WParam id) {
    for (WindowTimer& t : k.timers) {
        if (t.window == w && t.id == id) {
            t.pending = false;
            k.kick();  // its next expiry counts again
        }
    }
}

}  // namespace

// Looks the procedure up under the lock but calls it after the inner block has released it,
// because procedures call back into functions that take the same mutex. It runs on the calling
// thread; a dead or remote window gives 0.
LResult invokeProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    Kernel* k = kernel();
    if (!k) return 0;
    WindowProc proc = nullptr;
    {
        Lock lock(k->mutex);
        if (!k->alive(window) || window->remote) return 0;
        proc = window->windowClass.proc;
    }
    return proc ? proc(window, message, wParam, lParam) : defWindowProc(window, message, wParam, lParam);
}

}  // namespace core

using core::DeviceThread;
using core::Kernel;
using core::Lock;

bool getMessage(Message& out) {
    out = {};
    DeviceThread* me = core::self();
    Kernel* k = core::kernel();
    // A thread without a queue in the current kernel is told to quit, so its message loop ends
    // instead of waiting for nothing.
    if (!me || !k || me->kernel != k) {
        out.message = MsgQuit;
        return false;
    }
    Lock lock(k->mutex);
    while (true) {
        if (!me->sent.empty()) {
            core::serveOneSent(lock, *k, me);
            // The lock was open while the procedure ran, so every source is tested again from the
            // top.
            continue;
        }
        if (!me->posted.empty()) {
            out = me->posted.front();
            me->posted.pop_front();
            if (out.message == MsgTimer) core::timerRetrieved(*k, out.window, out.wParam);
            // Held keys change when the message is fetched, not when it is posted, so keyHeld
            // agrees with what the thread has seen so far. The size test guards the index, since
            // wParam can hold any posted value.
            if ((out.message == MsgKeyDown || out.message == MsgKeyUp) && out.wParam < me->keysHeld.size())
                me->keysHeld[out.wParam] = out.message == MsgKeyDown;
            return true;
        }
        // Quit waits until both queues are empty, so messages posted before or after
        // postQuitMessage still come out first. Clearing the flag reports it once per request.
        if (me->quitPosted) {
            me->quitPosted = false;
            out = Message{nullptr, MsgQuit, WParam(std::intptr_t(me->quitCode)), 0};
            return false;
        }
        // A paint message is never stored in the queue here: it is made up on the spot when
        // nothing else is waiting.
        if (Window* w = core::paintCandidate(*k, me)) {
            out = Message{w, MsgPaint, 0, 0};
            return true;
        }
        // The condition must name the same four sources the loop tests above; one left out could
        // leave the thread asleep with work to do.
        k->wait(lock, me,
                [k, me] { return !me->sent.empty() || !me->posted.empty() || me->quitPosted || core::paintCandidate(*k, me); },
                std::nullopt);
    }
}

bool keyHeld(std::uint32_t code) {
    Kernel* k = core::kernel();
    DeviceThread* me = core::self();
    if (!k || !me || me->kernel != k || code >= me->keysHeld.size()) return false;
    Lock lock(k->mutex);
    return me->keysHeld[code];
}

bool translateMessage(const Message& message) {
    if (message.message != MsgKeyDown) return false;
    // The upper 16 bits of lParam carry the typed character, the lower 16 pass on to MsgChar. For
    // example 0x00610001 gives character 0x61 ('a') and lParam 1; an upper half of 0 posts
    // nothing.
    const auto typed = WParam((std::uint32_t(message.lParam) >> 16) & 0xFFFF);
    if (typed == 0) return false;
    Kernel* k = core::kernel();
    DeviceThread* me = core::self();
    if (!k) return false;
    Lock lock(k->mutex);
    if (!k->alive(message.window) || message.window->remote) return false;
    if (message.window->thread == me) {
        // The character comes next, before anything queued behind the key press (its release, further keys).
        me->posted.push_front(Message{message.window, MsgChar, typed, message.lParam & 0xFFFF});
        return true;
    }
    return k->post(message.window, MsgChar, typed, message.lParam & 0xFFFF);
}

LResult dispatchMessage(const Message& message) {
    // Messages a thread posts to itself without a window have no procedure to run, so a loop that
    // wants them must look at them before dispatching.
    if (!message.window) return 0;
    return core::invokeProc(message.window, message.message, message.wParam, message.lParam);
}

bool postMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    Kernel* k = core::kernel();
    if (!k) return false;
    Lock lock(k->mutex);
    if (!window) {
        // A message for the calling thread itself, seen by its getMessage with no window.
        DeviceThread* me = core::self();
        if (!me || me->kernel != k) return false;
        k->postToThread(me, Message{nullptr, message, wParam, lParam});
        return true;
    }
    return k->post(window, message, wParam, lParam);
}

LResult sendMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    Kernel* k = core::kernel();
    if (!k) return 0;
    DeviceThread* me = core::self();
    Lock lock(k->mutex);
    if (!k->alive(window) || window->remote) return 0;
    DeviceThread* owner = window->thread;
    // A send within the thread is a plain call; queued, it would wait for the very thread that has
    // to serve it.
    if (owner == me) {
        WindowProc proc = window->windowClass.proc;
        lock.unlock();
        return proc ? proc(window, message, wParam, lParam) : defWindowProc(window, message, wParam, lParam);
    }
    // An owner that has ended, or a kernel shutting down, might never serve the message, so the
    // send gives up with 0 before queueing.
    if (!owner || owner->state == core::ThreadState::Ended || k->shuttingDown()) return 0;
    // This lives on the stack while the owner's queue points at it, so each way out below needs it
    // done or taken back out of the queue.
    core::SentMessage s{window, message, wParam, lParam};
    owner->sent.push_back(&s);
    k->kick();
    if (me && me->kernel == k) {
        // While waiting, this thread still serves what others send to it, so two senders never lock up.
        while (!s.done) {
            if (!me->sent.empty()) {
                core::serveOneSent(lock, *k, me);
                continue;
            }
            k->wait(lock, me, [&s, me] { return s.done || !me->sent.empty(); }, std::nullopt);
        }
        return s.result;
    }
    // This caller has no queue in the kernel, so there is nothing to serve while it waits;
    // shutdown wakes it too.
    k->sentDone.wait(lock, [&] { return s.done || k->shuttingDown(); });
    if (!s.done) {
        // If the message is still queued at shutdown it is withdrawn, so no pointer to this frame
        // stays behind. If it is gone, the owner is about to write into it and the wait must go
        // on.
        auto it = std::find(owner->sent.begin(), owner->sent.end(), &s);
        if (it != owner->sent.end()) {
            owner->sent.erase(it);
            return 0;
        }
        k->sentDone.wait(lock, [&] { return s.done; });  // being handled right now
    }
    return s.result;
}

void postQuitMessage(int exitCode) {
    DeviceThread* me = core::self();
    Kernel* k = core::kernel();
    if (!me || !k) return;
    Lock lock(k->mutex);
    // A flag rather than a queued message: a second call before getMessage reports it only
    // replaces the exit code.
    me->quitPosted = true;
    me->quitCode = exitCode;
}

void setKeyMenuHandler(KeyMenuHandler handler) { core::keyMenuHandler = handler; }

LResult defWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam) {
    if (message == MsgSysCommand && wParam == SysCommandKeyMenu) {
        // Loaded once into a local, so a handler set to null between the test and the call cannot
        // be called as null.
        if (KeyMenuHandler handler = core::keyMenuHandler.load()) handler(window);
    } else if (message == MsgClose) {
        destroyWindow(window);
    } else if (message == MsgPaint) {
        Kernel* k = core::kernel();
        if (!k) return 0;
        Lock lock(k->mutex);
        if (k->alive(window)) window->needsPaint = false;
    }
    return 0;
}

bool setTimer(Window* window, std::uintptr_t id, std::uint32_t periodMs) {
    Kernel* k = core::kernel();
    if (!k) return false;
    Lock lock(k->mutex);
    if (!k->alive(window) || window->remote || window->destroying) return false;
    // A period of 0 counts as 1 ms, so 0 becomes 1000 microseconds and 250 becomes 250000.
    const core::Micros period = core::Micros(std::max<std::uint32_t>(periodMs, 1)) * 1000;
    const core::Micros due = k->now() + period;
    // Window and id together name a timer, so setting it again changes the entry instead of adding
    // one. An expiry already in the queue is still delivered.
    auto it = std::find_if(k->timers.begin(), k->timers.end(),
                           [&](const core::WindowTimer& t) { return t.window == window && t.id == id; });
    if (it != k->timers.end()) {
        it->period = period;
        it->due = due;  // a running timer starts its period anew
    } else {
        k->timers.push_back(core::WindowTimer{window, id, period, due, false});
    }
    k->kick();
    return true;
}

bool killTimer(Window* window, std::uintptr_t id) {
    Kernel* k = core::kernel();
    if (!k) return false;
    Lock lock(k->mutex);
    auto it = std::find_if(k->timers.begin(), k->timers.end(),
                           [&](const core::WindowTimer& t) { return t.window == window && t.id == id; });
    // Returns before `window` is dereferenced, so a pointer that owns no such timer is only
    // compared.
    if (it == k->timers.end()) return false;
    k->timers.erase(it);
    if (DeviceThread* t = window->thread) {
        // An expiry already queued is withdrawn: a killed timer never fires again.
        t->posted.erase(std::remove_if(t->posted.begin(), t->posted.end(),
                                       [&](const Message& m) { return m.window == window && m.message == MsgTimer && m.wParam == id; }),
                        t->posted.end());
    }
    return true;
}

}  // namespace plat
