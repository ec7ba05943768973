// A small device program for the core's tests: a window whose square moves on a timer until the stylus places it,
// a worker thread that draws once per frame, typed text, Ctrl+Q and a state dump. It refuses to run twice on
// one device root, bringing the running copy forward instead (exit code 3).
#include <cstdio>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/data/resource_format.h"
#include "platform/gfx.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "platform/window.h"

namespace {

using namespace plat;

// One global state is shared by the window procedure, which changes it on timer, stylus and key
// messages, and by the worker, which counts frames. demoMain creates the window, arms the timer,
// starts the worker last and then pumps messages until the quit message. Closing joins the worker
// before it posts that message, so the worker has stopped drawing by then. main sets the resources
// and reads the options before runDevice starts demoMain.
constexpr Colour Background = rgb(0, 0, 96);
constexpr Colour Square = rgb(0, 255, 0);
constexpr Colour TappedSquare = rgb(255, 0, 0);
constexpr Colour Bar = rgb(255, 255, 0);
constexpr std::uint32_t ExitCommand = 8;

// x and y are the square's centre in client coordinates. There are no locks, as device threads
// take turns.
struct Demo {
    Window* window = nullptr;
    std::int32_t x = 30, y = 100, dx = 3;
    Colour colour = Square;
    int taps = 0, moves = 0, ticks = 0, frames = 0;
    std::u16string typed;
    bool running = true;
    Thread* worker = nullptr;
};
Demo demo;

void drawScene(Dc* dc) {
    // Stops at 268, above the worker's bar at 270 to 276, so redrawing the scene never wipes the
    // bar.
    fillRect(dc, Rect{0, 0, 240, 268}, Background);
    fillRect(dc, Rect{demo.x - 10, demo.y - 10, demo.x + 10, demo.y + 10}, demo.colour);
}

void redraw() {
    Dc* dc = getWindowDc(demo.window);
    drawScene(dc);
    releaseDc(demo.window, dc);
}

// Draws a growing bar, one step per presented frame.
std::uint32_t workerMain(void*) {
    while (demo.running) {
        Dc* dc = getWindowDc(demo.window);
        fillRect(dc, Rect{0, 270, 240, 276}, Background);
        // The width wraps at 240: frame 245 draws 5 pixels. Clearing the strip first removes the
        // longer bar from before the wrap.
        fillRect(dc, Rect{0, 270, demo.frames % 240, 276}, Bar);
        releaseDc(demo.window, dc);
        ++demo.frames;
        // Tested after the increment, so the 7 ms pause comes at frames 10, 20, 30 and so on.
        sleepMs(demo.frames % 10 == 0 ? 7 : 0);
    }
    return 0;
}

void close() {
    // Closing can be asked for more than once; with the pointer cleared, a second call skips the
    // join and only posts the quit message.
    if (demo.worker) {
        // Must come before the wait, since the worker leaves its loop only on seeing this flag
        // false.
        demo.running = false;
        waitForThread(demo.worker);
        closeThread(demo.worker);
        demo.worker = nullptr;
    }
    postQuitMessage(0);
}

LResult demoProc(Window* w, std::uint32_t message, WParam wParam, LParam lParam) {
    switch (message) {
    case MsgTimer:
        // Returning here also stops the tick count, so ticks tells how many steps the square made
        // by itself.
        if (demo.taps > 0) return 0;  // the stylus has placed the square: it stays put
        demo.x += demo.dx;
        // From 30 in steps of 3 the square reaches 231 on tick 67 and turns; the next tick gives
        // 228, back in range, so the direction does not flip twice.
        if (demo.x < 10 || demo.x > 230) demo.dx = -demo.dx;
        ++demo.ticks;
        redraw();
        return 0;
    case MsgLButtonDown:
    case MsgMouseMove: {
        const Point p = unpackPoint(lParam);
        demo.x = p.x;
        demo.y = p.y;
        if (message == MsgLButtonDown) {
            ++demo.taps;
            demo.colour = TappedSquare;
        } else {
            // A move without a press shifts the square but neither recolours it nor stops the
            // timer.
            ++demo.moves;
        }
        redraw();
        return 0;
    }
    case MsgChar:
        demo.typed.push_back(char16_t(wParam));
        return 0;
    case MsgKeyDown:
        if (wParam == KeyEscape) close();
        return 0;
    case MsgCommand:
        if ((wParam & 0xFFFF) == ExitCommand) close();
        return 0;
    case MsgClose:
        close();
        return 0;
    case MsgPaint: {
        Dc* dc = beginPaint(w);
        drawScene(dc);
        endPaint(w, dc);
        return 0;
    }
    default:
        return defWindowProc(w, message, wParam, lParam);
    }
}

std::string dumpState() {
    std::string typed;
    for (char16_t c : demo.typed) typed.push_back(c < 128 ? char(c) : '?');
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"x\":%d,\"y\":%d,\"taps\":%d,\"moves\":%d,\"ticks\":%d,\"frames\":%d,\"typed\":\"%s\",\"ms\":%llu,"
                  "\"fileTime\":%llu}\n",
                  demo.x, demo.y, demo.taps, demo.moves, demo.ticks, demo.frames, typed.c_str(),
                  static_cast<unsigned long long>(deviceMs()), static_cast<unsigned long long>(fileTimeNow()));
    return text;
}

int demoMain() {
    // Looked up before this copy makes its own window, which would otherwise be found instead.
    if (Window* other = findWindow(u"QuorbleCoreDemo", u"Core Demo")) {
        setForegroundWindow(other, true);
        return 3;
    }
    registerClass(WindowClass{u"QuorbleCoreDemo", 0, demoProc, nullptr, 0, true});
    // Starting at -1 with a width of 242 puts the one-pixel side frames just off the 240-pixel
    // screen.
    demo.window = createWindow(u"QuorbleCoreDemo", u"Core Demo", StylePopup | StyleVisible | StyleDialogFrame, -1, 25,
                               242, 320, nullptr, nullptr);
    if (!demo.window) return 1;
    setTimer(demo.window, 1, 50);
    setStateDumper(dumpState);
    demo.worker = createThread(workerMain, nullptr);
    Message m;
    while (getMessage(m)) {
        translateMessage(m);
        dispatchMessage(m);
    }
    // The dumper is removed before the device program returns, so no dump is asked of it after
    // that.
    setStateDumper(nullptr);
    return int(m.wParam);
}

}  // namespace

int main(int argc, char** argv) {
    // The program's own resources: accelerator table 106 gives Ctrl+Q the Exit command.
    static const std::vector<std::uint8_t> resources = resfmt::writeContainer(
        {{std::uint16_t(ResType::Accelerators), 106, resfmt::encodeAccelerators({Accelerator{true, false, false, u'Q', ExitCommand}})}});
    setAppModuleBytes(resources);
    DeviceOptions options;
    bool exitNow = false;
    std::string error;
    // Bad options give exit code 2, apart from 1 for a failed window and 3 for a second copy.
    if (!parseDeviceOptions(argc, argv, options, exitNow, error)) {
        std::fprintf(stderr, "quorble_core_demo: %s\n", error.c_str());
        return 2;
    }
    if (exitNow) {
        if (options.info != InfoRequest::Version) std::fputs(deviceOptionsHelp(options.info == InfoRequest::HelpAll).c_str(), stdout);
        return 0;
    }
    return runDevice(options, demoMain);
}
