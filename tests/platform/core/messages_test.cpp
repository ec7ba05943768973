// Messages: creation, posting and sending across threads, quitting, paint last, translation, timers.
#include <gtest/gtest.h>

#include <thread>

#include "core_test_support.h"
#include "platform/core/test_device.h"
#include "platform/system.h"
#include "platform/window.h"

using namespace plat;
using core_test::makeWindow;
using core_test::received;
using core_test::receivedOf;

namespace {

// ---- Creation --------------------------------------------------------------------------------------

struct CreationSeen {
    // The window procedure fills these in during MsgCreate; the test reads them once createWindow
    // has returned.
    void* param = nullptr;
    bool windowKnown = false;
    std::intptr_t dataDuringCreate = 0;
};
// Points at a local of the running test. It must be set before createWindow, because MsgCreate
// arrives inside that call and creationProc uses it unchecked.
CreationSeen* g_seen = nullptr;

// Only MsgCreate is looked at; there lParam carries a CreateInfo, which is why the cast sits
// inside this branch. Every message still goes on to the default handling, whose answer lets the
// creation proceed.
LResult creationProc(Window* w, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == MsgCreate) {
        g_seen->param = reinterpret_cast<CreateInfo*>(lParam)->param;
        g_seen->windowKnown = isWindow(w);
        // Stored and read back at once, to show that the window's data slot already works before
        // createWindow has returned its pointer.
        setWindowData(w, reinterpret_cast<std::intptr_t>(g_seen->param));
        g_seen->dataDuringCreate = getWindowData(w);
    }
    return defWindowProc(w, message, wParam, lParam);
}

TEST(Messages, TheCreationParameterArrivesWithMsgCreateInsideCreateWindow) {
    test::TestDevice device;
    device.run(test::asMain([] {
        CreationSeen seen;
        g_seen = &seen;
        // Only its address matters: a pointer no other object shares, so finding it again proves
        // the parameter came through untouched.
        int marker = 0;
        registerClass(WindowClass{u"Creation", 0, creationProc, nullptr, 0, true});
        Window* w = createWindow(u"Creation", u"t", StylePopup, 0, 26, 100, 100, nullptr, &marker);
        EXPECT_EQ(seen.param, &marker);
        EXPECT_TRUE(seen.windowKnown);
        EXPECT_EQ(seen.dataDuringCreate, reinterpret_cast<std::intptr_t>(&marker));
        EXPECT_EQ(getWindowData(w), reinterpret_cast<std::intptr_t>(&marker));
        // An unregistered class gives nullptr, and a class name that is already taken is refused
        // by the registration below.
        EXPECT_EQ(createWindow(u"NoSuchClass", u"t", 0, 0, 0, 10, 10, nullptr, nullptr), nullptr);
        EXPECT_FALSE(registerClass(WindowClass{u"Creation", 0, creationProc, nullptr, 0, true}));
        // `seen` dies with this lambda, so the global must not keep pointing at it.
        g_seen = nullptr;
    }));
}

// An answer of -1 to MsgCreate makes createWindow give nullptr; other messages get the default
// handling.
LResult refusingProc(Window* w, std::uint32_t message, WParam wParam, LParam lParam) {
    return message == MsgCreate ? -1 : defWindowProc(w, message, wParam, lParam);
}

TEST(Messages, AWindowThatRefusesItsCreationIsNotMade) {
    test::TestDevice device;
    device.run(test::asMain([] {
        registerClass(WindowClass{u"Refusing", 0, refusingProc, nullptr, 0, true});
        EXPECT_EQ(createWindow(u"Refusing", u"", StyleVisible, 0, 26, 10, 10, nullptr, nullptr), nullptr);
        // The window was asked for with StyleVisible, yet a refused one must not be left behind as
        // the foreground window.
        EXPECT_EQ(foregroundWindow(), nullptr);
    }));
}

// ---- Sending across threads -------------------------------------------------------------------------

struct TwoThreads {
    Window* mainWindow = nullptr;
    Window* workerWindow = nullptr;
    std::thread::id mainId, workerId;
    // Written by the worker and read by the test only after waitForThread, so the value is settled
    // by then.
    LResult workerGot = 0;
};
TwoThreads* g_two = nullptr;

// The send returns only when the main thread has answered, so the post after it tells the main
// loop that the exchange is over. Swapping the two could end that loop before the send was served.
std::uint32_t sender(void*) {
    g_two->workerGot = sendMessage(g_two->mainWindow, MsgUser, 41, 0);
    postMessage(g_two->mainWindow, MsgUser + 2, 0, 0);
    return 0;
}

TEST(Messages, ASendToAnotherThreadIsHandledThereWhileTheSenderWaits) {
    test::TestDevice device;
    device.run(test::asMain([] {
        TwoThreads two;
        g_two = &two;
        core_test::registerRecordingClasses();
        // Made before the thread starts, since the sender uses this window straight away without
        // checking it.
        two.mainWindow = makeWindow(0, {0, 26, 10, 10});
        Thread* t = createThread(sender, nullptr);
        Message m;
        while (getMessage(m) && m.message != MsgUser + 2) dispatchMessage(m);  // serves the send meanwhile
        EXPECT_EQ(m.message, MsgUser + 2);
        waitForThread(t);
        closeThread(t);
        // The recording window answers wParam + 1, so the 41 that was sent comes back as 42.
        EXPECT_EQ(two.workerGot, 42);
        const auto users = receivedOf(MsgUser);
        EXPECT_EQ(users.size(), 1u);
        // EXPECT lets the test go on after a failure, so an empty list must not be indexed.
        if (!users.empty()) {
            EXPECT_EQ(users[0].thread, std::this_thread::get_id());
        }
        g_two = nullptr;
    }));
}

// The worker's window, asked by main, asks main's window in turn while main still waits for its answer.
LResult nestedProc(Window* w, std::uint32_t message, WParam wParam, LParam lParam) {
    // This runs on the worker while main is blocked in its own sendMessage. Main has to serve the
    // inner send during that wait, or both threads would wait for each other forever.
    if (message == MsgUser + 1) return sendMessage(g_two->mainWindow, MsgUser, wParam * 10, 0) + 1000;
    // Ends the loop in nestedWorker, which would otherwise keep waitForThread from returning.
    if (message == MsgDestroy) postQuitMessage(0);
    return defWindowProc(w, message, wParam, lParam);
}

std::uint32_t nestedWorker(void*) {
    // The window belongs to the thread that creates it, so creating it here makes the worker's
    // loop the one that serves it. Main waits for this pointer before it sends.
    g_two->workerWindow = createWindow(u"Nested", u"", 0, 0, 26, 10, 10, nullptr, nullptr);
    Message m;
    while (getMessage(m)) dispatchMessage(m);
    return 0;
}

TEST(Messages, AThreadWaitingInASendServesASendToItself) {
    test::TestDevice device;
    device.run(test::asMain([] {
        TwoThreads two;
        g_two = &two;
        core_test::registerRecordingClasses();
        registerClass(WindowClass{u"Nested", 0, nestedProc, nullptr, 0, true});
        two.mainWindow = makeWindow(0, {0, 26, 10, 10});
        Thread* t = createThread(nestedWorker, nullptr);
        while (!two.workerWindow) sleepMs(1);
        // Main's MsgUser answers wParam + 1: 3 * 10 + 1 = 31, and the worker adds 1000.
        EXPECT_EQ(sendMessage(two.workerWindow, MsgUser + 1, 3, 0), 1031);
        EXPECT_EQ(receivedOf(MsgUser).size(), 1u);
        postMessage(two.workerWindow, MsgClose, 0, 0);  // destroys it; the worker then ends on quit
        waitForThread(t);
        closeThread(t);
        EXPECT_FALSE(isWindow(two.workerWindow));
        g_two = nullptr;
    }));
    // Asked after the run is over: the worker must have ended and not just lost its window.
    EXPECT_EQ(device.leftoverThreads(), 0);
}

// ---- Quitting and the order of messages ----------------------------------------------------------

TEST(Messages, QuitEndsGetMessageAfterWhatWasPostedBefore) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* w = makeWindow(0, {0, 26, 10, 10});
        postMessage(w, MsgUser + 5, 1, 0);
        postQuitMessage(9);
        // Posted after the quit but still fetched before it: the quit is held back until the
        // posted messages are gone.
        postMessage(w, MsgUser + 5, 2, 0);
        Message m;
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.wParam, 1u);
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.wParam, 2u);
        EXPECT_FALSE(getMessage(m));
        EXPECT_EQ(m.message, MsgQuit);
        // The exit code given to postQuitMessage travels in wParam.
        EXPECT_EQ(m.wParam, 9u);
    }));
}

TEST(Messages, PaintComesWhenNothingElseWaitsAndStopsOnceValidated) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* hidden = makeWindow(0, {0, 26, 10, 10});
        Window* shown = makeWindow(StyleVisible, {0, 26, 10, 10});
        // Without this, messages from showing the window could be fetched where the test expects
        // its own post.
        core_test::pumpPosted();  // its activation
        // The shown window is already waiting to be painted, yet this later post must come out
        // first.
        postMessage(shown, MsgUser + 5, 0, 0);
        Message m;
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.message, MsgUser + 5);
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.message, MsgPaint);
        EXPECT_EQ(m.window, shown);  // the hidden window is never painted
        dispatchMessage(m);           // validates
        invalidateWindow(hidden);
        postQuitMessage(0);
        // Getting the quit here proves both halves: the shown window asks for no second paint, and
        // invalidating the hidden one produced none.
        EXPECT_FALSE(getMessage(m));
    }));
}

TEST(Messages, TranslationTurnsAKeyPressThatTypesIntoACharacter) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* w = makeWindow(0, {0, 26, 10, 10});
        // The upper 16 bits of lParam hold the character the key types, and 'A' is the key itself.
        // With u'a' = 0x61 the value is 0x610001.
        const Message typing{w, MsgKeyDown, 'A', LParam((std::uint32_t(u'a') << 16) | 1)};
        // The upper half is zero here, so the key types nothing and there is nothing to translate.
        const Message silent{w, MsgKeyDown, KeyLeft, 1};
        EXPECT_TRUE(translateMessage(typing));
        EXPECT_FALSE(translateMessage(silent));
        // The same character on a key release is refused, or each key press would type twice.
        EXPECT_FALSE(translateMessage(Message{w, MsgKeyUp, 'A', LParam((std::uint32_t(u'a') << 16) | 1)}));
        Message m;
        // Only the successful translation queued anything, so the first message fetched is its
        // MsgChar, carrying the typed 'a' and not the key 'A'.
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.message, MsgChar);
        EXPECT_EQ(m.wParam, WParam(u'a'));
    }));
}

TEST(Messages, DestroyingTellsTheWindowFirstThenItsChildrenAndOwnedWindows) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* top = makeWindow(StyleVisible, {0, 26, 100, 100});
        Window* child = makeWindow(StyleChild | StyleVisible, {0, 0, 10, 10}, top);
        // Without StyleChild, the window passed last is the owner, not a parent; it must still go
        // down with it.
        Window* owned = makeWindow(StyleVisible, {0, 26, 50, 50}, top);
        postMessage(top, MsgUser + 5, 0, 0);
        setTimer(top, 1, 10);
        // Drops what was recorded while the windows were made, so that only the closing is
        // examined.
        received().clear();
        postMessage(top, MsgClose, 0, 0);
        core_test::pumpPosted();  // MsgUser + 5, then MsgClose: the default destroys
        const auto destroyed = receivedOf(MsgDestroy);
        // ASSERT leaves the lambda on a wrong count, which keeps the indexing below in range.
        ASSERT_EQ(destroyed.size(), 3u);
        EXPECT_EQ(destroyed[0].window, top);
        EXPECT_EQ(destroyed[1].window, child);
        EXPECT_EQ(destroyed[2].window, owned);
        EXPECT_FALSE(isWindow(top));
        EXPECT_FALSE(isWindow(child));
        EXPECT_FALSE(isWindow(owned));
        EXPECT_FALSE(postMessage(top, MsgUser, 0, 0));
        EXPECT_EQ(sendMessage(top, MsgUser, 0, 0), 0);
        EXPECT_EQ(foregroundWindow(), nullptr);
        // Five periods of the 10 ms timer set above go by, giving a surviving timer every chance
        // to show up.
        sleepMs(50);
        postQuitMessage(0);
        Message m;
        EXPECT_FALSE(getMessage(m));  // no timer of the destroyed window fires
    }));
}

// ---- Timers ---------------------------------------------------------------------------------------

TEST(Timers, FireEveryPeriodOfDeviceTime) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* w = makeWindow(0, {0, 26, 10, 10});
        setTimer(w, 22, 5000);
        setTimer(w, 1, 10000);
        std::vector<std::pair<std::uint64_t, WParam>> fired;
        Message m;
        // Messages are only fetched, not dispatched, and the time is noted at the fetch. Five
        // entries are enough to cover the moment at 10000 when both timers are due and 22 comes
        // before 1.
        while (fired.size() < 5 && getMessage(m))
            if (m.message == MsgTimer) fired.emplace_back(deviceMs(), m.wParam);
        const std::vector<std::pair<std::uint64_t, WParam>> expected = {
            {5000, 22}, {10000, 22}, {10000, 1}, {15000, 22}, {20000, 22}};
        EXPECT_EQ(fired, expected);
    }));
}

TEST(Timers, SettingARunningTimerAgainRestartsItsPeriod) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* w = makeWindow(0, {0, 26, 10, 10});
        setTimer(w, 7, 100);
        sleepMs(60);
        // Set again at 60, the timer is next due at 60 + 100 = 160; had the first period gone on,
        // it would fire at 100. The one after follows at 260.
        setTimer(w, 7, 100);
        Message m;
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.message, MsgTimer);
        EXPECT_EQ(deviceMs(), 160u);
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(deviceMs(), 260u);
    }));
}

TEST(Timers, OneExpiryWaitsAtATimeAndAKilledTimerNeverFires) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Window* w = makeWindow(0, {0, 26, 10, 10});
        setTimer(w, 3, 10);
        sleepMs(95);  // nine expiries pass while nobody fetches messages
        Message m;
        // The expiries at 10 to 90 have merged into one message, fetched at 95. The next is due at
        // 100, not 105: a late fetch does not shift the timer's rhythm.
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.message, MsgTimer);
        EXPECT_EQ(deviceMs(), 95u);
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(deviceMs(), 100u);  // the next one comes at its own time
        sleepMs(15);                  // one more waits in the queue...
        EXPECT_TRUE(killTimer(w, 3)); // ...and is withdrawn with the timer
        EXPECT_FALSE(killTimer(w, 3));
        // The clock stands at 100 + 15 = 115, so this one is due at 165. Seeing id 4 first shows
        // that timer 3's waiting expiry at 110 really went away.
        setTimer(w, 4, 50);
        EXPECT_TRUE(getMessage(m));
        EXPECT_EQ(m.wParam, 4u);
        EXPECT_EQ(deviceMs(), 165u);
    }));
}

// Window and timer are made on the worker, so its own getMessage receives the expiry. The dispatch
// is needed because the window notes a message only when its procedure runs.
std::uint32_t timerOnWorker(void*) {
    Window* w = makeWindow(0, {0, 26, 10, 10});
    setTimer(w, 1, 30);
    Message m;
    getMessage(m);
    dispatchMessage(m);
    return std::uint32_t(deviceMs());
}

TEST(Timers, ATimerMessageGoesToTheThreadThatOwnsTheWindow) {
    test::TestDevice device;
    device.run(test::asMain([] {
        core_test::registerRecordingClasses();
        Thread* t = createThread(timerOnWorker, nullptr);
        waitForThread(t);
        closeThread(t);
        const auto timers = receivedOf(MsgTimer);
        EXPECT_EQ(timers.size(), 1u);
        if (!timers.empty()) {
            // The time noted in the window procedure equals the 30 ms period, so the worker was
            // woken exactly when the timer was due.
            EXPECT_EQ(timers[0].ms, 30u);
            EXPECT_NE(timers[0].thread, std::this_thread::get_id());
        }
    }));
}

}  // namespace
