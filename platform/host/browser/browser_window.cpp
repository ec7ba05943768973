// The browser's stand-in for the desktop window: the composed screen scaled into the page's canvas when it
// changes, and the page's pointer, touch and key events fed to the device as the stylus and keys.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/compositor.h"
#include "platform/core/host.h"
#include "platform/core/host_window.h"
#include "platform/core/input.h"
#include "platform/core/kernel.h"
#include "platform/core/utf.h"
#include "platform/core/view.h"
#include "platform/host/browser/page_events.h"
#include "platform/system.h"

namespace plat {
namespace {

using core::Kernel;
using core::Lock;
using Clock = std::chrono::steady_clock;

// Events arrive on the browser's thread and are handed to the device by the presenting thread, so the
// browser's thread never waits for the device.
struct EventQueue {
    std::mutex lock;
    std::condition_variable arrived;
    std::deque<web::PageEvent> events;
    bool woken = false;
    std::int32_t canvasW = ScreenWidth, canvasH = ScreenHeight;  // the canvas in device pixels
    bool hidden = false;
};

EventQueue& queue() {
    static EventQueue& q = *new EventQueue;  // never destroyed: the page may send events to the very end
    return q;
}

void wake() {
    EventQueue& q = queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.woken = true;
    }
    q.arrived.notify_one();
}

bool deviceOver(Kernel* k) {
    Lock lock(k->mutex);
    return k->programEnded() || k->shuttingDown();
}

// A JSON string of a menu item's text.
std::string jsonText(std::u16string_view text) {
    std::string out = "\"";
    for (const char c : core::utf16ToUtf8(text)) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        out += c;
    }
    return out + "\"";
}

// The open menus for the page, which shows their rows again for a finger (page_touch.js): JSON, in a buffer of its
// own that the page frees, so that the menu's thread never waits for the browser's.
void tellPageMenus(const ShownMenus& menus) {
    std::string json = "[";
    for (std::size_t m = 0; m < menus.size(); ++m) {
        json += m ? ",[" : "[";
        for (std::size_t i = 0; i < menus[m].size(); ++i) {
            const ShownMenuItem& item = menus[m][i];
            json += (i ? ",{" : "{") + std::string("\"text\":") + jsonText(item.text) +
                    ",\"left\":" + std::to_string(item.screen.left) + ",\"top\":" + std::to_string(item.screen.top) +
                    ",\"right\":" + std::to_string(item.screen.right) +
                    ",\"bottom\":" + std::to_string(item.screen.bottom) + ",\"separator\":" +
                    (item.separator ? "true" : "false") + ",\"popup\":" + (item.popup ? "true" : "false") +
                    ",\"checked\":" + (item.checked ? "true" : "false") + "}";
        }
        json += "]";
    }
    json += "]";
    char* copy = static_cast<char*>(std::malloc(json.size() + 1));
    if (!copy) return;
    std::memcpy(copy, json.c_str(), json.size() + 1);
    MAIN_THREAD_ASYNC_EM_ASM({ Module.quorbleMenus($0); }, copy);
}

int msToNextMinute() {
    const std::uint64_t t = fileTimeNow() / 10000;
    return int(60000 - t % 60000) + 1;
}

}  // namespace

namespace web {

void pushEvent(const PageEvent& event) {
    EventQueue& q = queue();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (event.kind == PageEvent::Resize) {
            q.canvasW = std::max<std::int32_t>(1, std::int32_t(event.x));
            q.canvasH = std::max<std::int32_t>(1, std::int32_t(event.y));
        } else if (event.kind == PageEvent::Visibility) {
            q.hidden = event.code != 0;
        }
        q.events.push_back(event);
        q.woken = true;
    }
    q.arrived.notify_one();
}

}  // namespace web

namespace core {
namespace {

class BrowserWindow final : public HostWindow {
public:
    explicit BrowserWindow(std::function<void()> afterFirstFrame) : afterFirstFrame_(std::move(afterFirstFrame)) {}
    // The page's canvas is there before the program starts; the page shows the open menus' rows again.
    bool open(std::string&) override {
        setMenuWatcher(tellPageMenus);
        return true;
    }
    void run(Kernel* kernel) override;

private:
    void frame(Kernel* kernel);
    void show(std::int32_t top, std::int32_t bottom);

    bool hidden_ = false;    // the page is hidden: nothing is presented
    bool needFull_ = true;   // the whole picture must be sent again (new, shown again, resized)
    bool mouseDown_ = false;
    ViewTransform view_;
    Scaler scaler_;
    std::vector<std::uint16_t> frame_;
    std::vector<std::uint32_t> staging_;
    std::function<void()> afterFirstFrame_;
};

}  // namespace

std::unique_ptr<HostWindow> makeHostWindow(const DeviceOptions&, std::function<void()> afterFirstFrame) {
    return std::make_unique<BrowserWindow>(std::move(afterFirstFrame));
}

void BrowserWindow::run(Kernel* k) {
    {
        Lock lock(k->mutex);
        k->wakePresenter = [] { wake(); };
    }
    const auto period = std::chrono::nanoseconds(1'000'000'000 / FramesPerSecond);
    auto next = Clock::now();
    EventQueue& q = queue();
    // Stylus and keys as the desktop window feeds them: one stylus, the press only on the picture.
    auto deliver = [this](const web::PageEvent& e) {
        auto onScreen = [](Point p) { return p.x >= 0 && p.x < ScreenWidth && p.y >= 0 && p.y < ScreenHeight; };
        switch (e.kind) {
        case web::PageEvent::StylusDown:
            if (const Point p = windowToScreen(view_, e.x, e.y); onScreen(p) && !mouseDown_) {
                mouseDown_ = true;
                injectStylus(StylusAction::Down, p);
            }
            return;
        case web::PageEvent::StylusMove:
            if (mouseDown_) injectStylus(StylusAction::Move, windowToScreen(view_, e.x, e.y));
            return;
        case web::PageEvent::StylusUp:
            if (!mouseDown_) return;
            mouseDown_ = false;
            injectStylus(StylusAction::Up, windowToScreen(view_, e.x, e.y));
            return;
        case web::PageEvent::Key:
            injectKey(e.code, e.down, e.typed, {e.ctrl, e.shift, e.alt});
            return;
        case web::PageEvent::Text:
            injectText(std::u16string_view(&e.typed, 1));
            return;
        case web::PageEvent::Visibility:
            // A hidden page may be ended without warning: the program keeps what it must now.
            if (e.code != 0) requestSuspend();
            return;
        case web::PageEvent::ScreenTap:
            // The page's larger copy of what the screen shows (its keyboard, a menu's rows): a tap there.
            if (!mouseDown_) {
                const Point p{std::int32_t(e.x), std::int32_t(e.y)};
                injectStylus(StylusAction::Down, p);
                injectStylus(StylusAction::Up, p);
            }
            return;
        case web::PageEvent::Close:
            requestClose();  // as the desktop window's close: the program saves and ends
            return;
        case web::PageEvent::Resize:
            return;
        }
    };
    while (!deviceOver(k)) {
        std::deque<web::PageEvent> events;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            events.swap(q.events);
            if (q.canvasW != view_.outW || q.canvasH != view_.outH) {
                view_ = fitScreen(q.canvasW, q.canvasH);
                scaler_.setView(view_);
                needFull_ = true;
            }
            if (hidden_ && !q.hidden) needFull_ = true;
            hidden_ = q.hidden;
        }
        for (const web::PageEvent& e : events) deliver(e);
        bool busy = false;
        {
            Lock lock(k->mutex);
            busy = k->frameWanted || (!hidden_ && (needFull_ || screenMayHaveChanged(*k)));
            k->presenterAsleep = !busy;
        }
        const auto now = Clock::now();
        auto until = now;
        if (busy) {
            if (now >= next) {
                frame(k);
                next += period;
                if (next <= now) next = now + period;
                continue;
            }
            until = next;
        } else {
            until = now + std::chrono::milliseconds(msToNextMinute());
            next = std::max(next, now);
        }
        {
            std::unique_lock<std::mutex> guard(q.lock);
            q.arrived.wait_until(guard, until, [&q] { return q.woken; });
            q.woken = false;
        }
        if (!busy) {
            Lock lock(k->mutex);
            k->presenterAsleep = false;
            next = std::max(next, Clock::now());
        }
    }
    Lock lock(k->mutex);
    k->wakePresenter = nullptr;
    k->presenterAsleep = false;
}

void BrowserWindow::frame(Kernel* k) {
    windowFrame(*k, hidden_, needFull_, frame_, [this](std::int32_t top, std::int32_t bottom) { show(top, bottom); },
                afterFirstFrame_);
}

// The picture alone (the canvas's black margins are the page's): scaled by our sharp scaler, turned into RGBA.
void BrowserWindow::show(std::int32_t top, std::int32_t bottom) {
    if (needFull_) {
        top = 0;
        bottom = ScreenHeight;
    }
    if (top >= bottom) return;
    const std::int32_t pitch = view_.width * 4;
    staging_.resize(std::size_t(view_.width) * std::size_t(view_.outH));
    auto* base = reinterpret_cast<std::uint8_t*>(staging_.data()) - std::size_t(view_.left) * 4;
    std::int32_t first = 0, last = 0;
    scaler_.scale(frame_.data(), top, bottom, base, pitch, first, last);
    if (needFull_) {
        first = view_.top;
        last = view_.top + view_.height;
    }
    for (std::int32_t y = first; y < last; ++y) {
        for (std::uint32_t& px : std::span(staging_).subspan(std::size_t(y) * std::size_t(view_.width), std::size_t(view_.width))) {
            px = ((px & 0xFFu) << 16) | (px & 0xFF00u) | ((px >> 16) & 0xFFu) | 0xFF000000u;
        }
    }
    if (last > first) {
        // The canvas lives on the browser's thread, which paints at its own next frame: the rows go there in a
        // buffer of their own (the page frees it), so this thread never waits for the page.
        const std::size_t rowBytes = std::size_t(view_.width) * 4;
        auto* rows = static_cast<std::uint8_t*>(std::malloc(rowBytes * std::size_t(last - first)));
        if (!rows) return;  // needFull_ stays: the whole picture at the next frame
        std::memcpy(rows, staging_.data() + std::size_t(first) * std::size_t(view_.width), rowBytes * std::size_t(last - first));
        // A whole picture also tells the page where it lies, for what the page places around it.
        MAIN_THREAD_ASYNC_EM_ASM({ Module.quorbleShowRows($0, $1, $2, $3, $4, $5, $6, $7, $8); }, rows, view_.width,
                                 first, last, view_.left, needFull_ ? 1 : 0, view_.top, view_.height, view_.scale);
    }
    needFull_ = false;
}

}  // namespace core
}  // namespace plat
