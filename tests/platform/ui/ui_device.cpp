// The ui tests' device helpers: the user thread, input, a recording stand-in for the game window, screenshots.
#include "tests/platform/ui/ui_device.h"

#include <cstdlib>
#include <filesystem>

#include "platform/core/test_device.h"
#include "platform/gfx.h"
#include "platform/image.h"
#include "platform/system.h"

namespace ui_test {
namespace {

std::uint32_t runSteps(void* arg) {
    auto* steps = static_cast<std::pair<std::function<void()>*, bool*>*>(arg);
    (*steps->first)();
    *steps->second = true;
    return 0;
}

plat::LResult gameProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    if (message == plat::MsgCommand || message == plat::MsgTimer || message == plat::MsgLButtonDown ||
        message == plat::MsgLButtonUp || message == plat::MsgKeyDown || message == plat::MsgChar) {
        // Recording does not consume the message: it still goes on to the default procedure below.
        recorded().push_back({message, wParam, plat::deviceMs()});
    }
    if (message == plat::MsgPaint) {
        plat::Dc* dc = plat::beginPaint(window);
        plat::fillRect(dc, plat::clientRect(window), plat::rgb(0, 0, 132));
        plat::endPaint(window, dc);
        return 0;
    }
    return plat::defWindowProc(window, message, wParam, lParam);
}

}  // namespace

// start_ holds the addresses of steps_ and done_, so the object must stay in place until the
// thread ends. The thread is created in the body, once all members are set.
User::User(std::function<void()> steps) : steps_(std::move(steps)), start_{&steps_, &done_} {
    thread_ = plat::createThread(runSteps, &start_);
}

User::~User() { join(); }

void User::join() {
    // Makes a second call do nothing, as when serve() has joined and the destructor joins again.
    if (!thread_) return;
    plat::waitForThread(thread_);
    plat::closeThread(thread_);
    thread_ = nullptr;
}

void letItRun() {
    // Device time passes too, so that paint requests and posted messages are all served.
    plat::test::settle();
    plat::sleepMs(1);
    plat::test::settle();
}

void tapAt(std::int32_t x, std::int32_t y) {
    plat::test::tap(x, y);
    letItRun();
}

void type(std::u16string_view text) {
    plat::test::typeText(text);
    letItRun();
}

void press(const std::string& key) {
    plat::test::pressKey(key);
    letItRun();
}

plat::Window* makeGameWindow() {
    // Emptied before the window exists, so messages that arrive during creation are kept and those
    // of an earlier window are not.
    recorded().clear();
    plat::registerClass({u"UiTestGame", 0, gameProc, nullptr, 0, true});
    plat::Window* w = plat::createWindow(u"UiTestGame", u"Quorble", plat::StylePopup | plat::StyleVisible, 0, 26, 240,
                                         268, nullptr, nullptr);
    pump();
    return w;
}

std::vector<Recorded>& recorded() {
    static std::vector<Recorded> log;
    return log;
}

std::vector<std::uint32_t> commandsReceived() {
    std::vector<std::uint32_t> out;
    for (const Recorded& r : recorded()) {
        if (r.message == plat::MsgCommand) out.push_back(std::uint32_t(r.wParam));
    }
    return out;
}

void pump() {
    // A 1 ms timer fires only once the thread has nothing left to do, paint requests included: device time
    // stands still while any device thread can run.
    static plat::Window* marker = nullptr;
    // The marker outlives a single call and is made again if it has been destroyed in between.
    if (!plat::isWindow(marker)) {
        plat::registerClass({u"UiTestPump", 0, plat::defWindowProc, nullptr, 0, true});
        marker = plat::createWindow(u"UiTestPump", u"", plat::StylePopup, 0, 0, 1, 1, nullptr, nullptr);
    }
    plat::setTimer(marker, 1, 1);
    plat::Message m;
    // The loop also ends when getMessage returns false, without waiting for the marker's timer.
    while (plat::getMessage(m)) {
        if (m.window == marker && m.message == plat::MsgTimer) break;
        plat::translateMessage(m);
        plat::dispatchMessage(m);
    }
    // Without this the timer could fire again in a later message loop, such as a dialog's.
    plat::killTimer(marker, 1);
}

void serve(User& user) {
    while (!user.done()) pump();
    user.join();
}

plat::Colour screenPixel(const plat::Bitmap& screen, std::int32_t x, std::int32_t y) {
    return plat::fromRgb565(screen.row(y)[x]);
}

void saveShot(const plat::Bitmap& screen, const std::string& name) {
    const char* folder = std::getenv("QUORBLE_UI_SHOTS");
    // An unset and an empty variable both mean that no picture is written.
    if (!folder || !*folder) return;
    std::filesystem::create_directories(folder);
    plat::writePng(screen, (std::filesystem::path(folder) / (name + ".png")).string());
}

}  // namespace ui_test
