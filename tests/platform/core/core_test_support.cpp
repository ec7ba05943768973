// Recording window class and small helpers for the core's tests.
#include "core_test_support.h"

#include "platform/gfx.h"
#include "platform/system.h"

namespace core_test {
namespace {

// Logs what the recording windows receive and lets a test drain its queue up to a private mark. A
// test registers the classes, which also empties the log, makes windows, pumps, and reads the log.
// The mark is dropped before logging, so pumping adds no entry of its own.
constexpr std::uint32_t PumpMark = plat::MsgUser + 0x3FF;

plat::LResult recordingProc(plat::Window* w, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    if (message == PumpMark) return 0;
    received().push_back(Received{w, message, wParam, lParam, plat::deviceMs(), std::this_thread::get_id()});
    if (message == plat::MsgPaint) {
        plat::Dc* dc = plat::beginPaint(w);
        plat::endPaint(w, dc);
        return 0;
    }
    if (message == plat::MsgUser) return plat::LResult(wParam + 1);
    return plat::defWindowProc(w, message, wParam, lParam);
}

}  // namespace

std::vector<Received>& received() {
    // The reference stays valid, but a new message may move the entries; receivedOf returns copies
    // instead.
    static std::vector<Received> log;
    return log;
}

std::vector<Received> receivedOf(std::uint32_t message) {
    std::vector<Received> out;
    for (const Received& r : received())
        if (r.message == message) out.push_back(r);
    return out;
}

void registerRecordingClasses() {
    received().clear();
    plat::registerClass(plat::WindowClass{u"Recorder", 0, recordingProc, nullptr, 0, true});
    plat::registerClass(plat::WindowClass{u"WhiteRecorder", 0, recordingProc, nullptr, 0, false});
}

plat::Window* makeWindow(std::uint32_t style, plat::Rect r, plat::Window* ownerOrParent, std::u16string_view title,
                         std::u16string_view className) {
    // Turns edges into a size: {-1, 25, 241, 345} becomes 242 x 320 at (-1, 25).
    return plat::createWindow(className, title, style, r.left, r.top, r.width(), r.height(), ownerOrParent, nullptr);
}

void pumpPosted() {
    // Queued behind what was already posted, so its return means those messages were handled.
    plat::postMessage(nullptr, PumpMark, 0, 0);
    plat::Message m;
    while (plat::getMessage(m)) {
        if (m.window == nullptr && m.message == PumpMark) return;
        plat::translateMessage(m);
        plat::dispatchMessage(m);
    }
}

void paint(plat::Window* window, plat::Colour colour) {
    plat::Dc* dc = plat::getWindowDc(window);
    plat::fillRect(dc, plat::Rect{-1000, -1000, 1000, 1000}, colour);
    plat::releaseDc(window, dc);
}

plat::Colour pixelAt(const plat::Bitmap& bitmap, std::int32_t x, std::int32_t y) {
    // Nothing checks the range: x and y must lie within the bitmap.
    return plat::fromRgb565(bitmap.row(y)[x]);
}

}  // namespace core_test
