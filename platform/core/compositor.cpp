// The compositor and the navigation bar (title of the foreground window, the clock, the Done button).
#include "platform/core/compositor.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/calendar.h"
#include "platform/core/frame_log.h"
#include "platform/core/kernel.h"
#include "platform/core/window_ops.h"
#include "platform/gfx.h"
#include "platform/system.h"

namespace plat::core {
namespace {

constexpr Colour NavBackground = rgb(16, 24, 64);
constexpr Colour NavText = rgb(255, 255, 255);

// Shares ownership of the surface, so the pixels stay alive for composing after the kernel lock is
// released, even if the window goes away meanwhile.
struct Layer {
    std::shared_ptr<Bitmap> surface;
    Point at;
    std::uint64_t window = 0;
};

// Everything the bar shows; comparing two of these decides whether it is drawn again.
struct NavState {
    std::u16string title;
    std::u16string clock;
    bool done = false;
    friend bool operator==(const NavState&, const NavState&) = default;
};

// The drawn bar is kept until what it shows changes; touched only under surfaceLock().
struct NavCache {
    // False until the first drawing: an empty title and clock would otherwise equal the default
    // state and leave the bar undrawn.
    bool valid = false;
    NavState state;
    Bitmap pixels{ScreenWidth, NavBarHeight};
    // Both fonts are created at the first drawing and kept for all later ones.
    Font* titleFont = nullptr;
    Font* smallFont = nullptr;
};
NavCache& navCache() {
    static NavCache cache;
    return cache;
}

std::u16string clockText(std::uint64_t fileTime) {
    const SystemTime t = fileTimeToSystemTime(fileTime);
    std::u16string s;
    auto two = [&s](unsigned v) {
        // The tens digit is also taken modulo 10, so exactly two characters come out: 7 gives
        // "07".
        s.push_back(char16_t(u'0' + v / 10 % 10));
        s.push_back(char16_t(u'0' + v % 10));
    };
    two(t.hour);
    s.push_back(u':');
    two(t.minute);
    return s;
}

// Walks up the owner chain to the first title that is not empty. With no live foreground window,
// or no title on the way, the bar's title is empty.
std::u16string navTitle(const Kernel& k) {
    // A window without a title (a bar, a helper) shows the title of the window that owns it.
    for (Window* w = k.alive(k.foreground) ? k.foreground : nullptr; w; w = w->owner)
        if (!w->title.empty()) return w->title;
    return {};
}

void drawNavBar(NavCache& cache) {
    if (!cache.titleFont) cache.titleFont = createFont(FontDesc{12, 700, u"Tahoma"});
    if (!cache.smallFont) cache.smallFont = createFont(FontDesc{11, 400, u"Tahoma"});
    // A memory context built by hand over the cached pixels, so the ordinary drawing calls can
    // paint the bar off screen.
    Dc dc;
    dc.kind = DcKind::Memory;
    dc.surface = &cache.pixels;
    dc.selected = &cache.pixels;
    dc.clip = cache.pixels.bounds();
    fillRect(&dc, cache.pixels.bounds(), NavBackground);
    setBkMode(&dc, BkMode::Transparent);
    setTextColour(&dc, NavText);
    // The clock takes the 40 pixels left of this edge and the title ends where the clock begins.
    // The edge moves left when the Done button is shown, so the three never overlap.
    const std::int32_t clockRight = cache.state.done ? NavDoneButton.left - 4 : ScreenWidth - 6;
    selectFont(&dc, cache.titleFont);
    drawText(&dc, cache.state.title, Rect{6, 0, clockRight - 40, NavBarHeight}, TextLeft | TextVCentre | TextSingleLine);
    selectFont(&dc, cache.smallFont);
    drawText(&dc, cache.state.clock, Rect{clockRight - 40, 0, clockRight, NavBarHeight},
             TextRight | TextVCentre | TextSingleLine);
    if (cache.state.done) {
        const Rect b{NavDoneButton.left + 4, 4, NavDoneButton.right - 4, NavBarHeight - 4};
        // Four strips one pixel wide make the button's outline.
        fillRect(&dc, Rect{b.left, b.top, b.right, b.top + 1}, NavText);
        fillRect(&dc, Rect{b.left, b.bottom - 1, b.right, b.bottom}, NavText);
        fillRect(&dc, Rect{b.left, b.top, b.left + 1, b.bottom}, NavText);
        fillRect(&dc, Rect{b.right - 1, b.top, b.right, b.bottom}, NavText);
        selectFont(&dc, cache.titleFont);
        drawText(&dc, u"ok", b, TextCentre | TextVCentre | TextSingleLine);
    }
    selectFont(&dc, nullptr);
}

// Copies only the part that lies on the screen. A surface at x = -10 is written from screen column
// 0 and read from its own column 10.
void blit(Bitmap& screen, const Bitmap& from, Point at) {
    const Rect dst = intersectRect(Rect{at.x, at.y, at.x + from.width, at.y + from.height}, screen.bounds());
    for (std::int32_t y = dst.top; y < dst.bottom; ++y) {
        const std::uint16_t* src = from.row(y - at.y) + (dst.left - at.x);
        std::copy(src, src + dst.width(), screen.row(y) + dst.left);
    }
}

// 60 s in the device clock's 100-ns units: the bar's clock shows hours and minutes.
constexpr std::uint64_t FileTimeMinute = 600000000ULL;

// now() is multiplied by 10 to turn microseconds into 100-ns units. The result changes only when
// the clock's text has to.
std::uint64_t clockMinute(const Kernel& k) { return (k.startFileTime() + k.now() * 10) / FileTimeMinute; }

// Lock held.
std::vector<Layer> shownLayers(const Kernel& k) {
    // Kept in zOrder's order; composeInto paints them first to last, so a later window covers an
    // earlier one.
    std::vector<Layer> layers;
    for (Window* w : k.zOrder)
        if ((w->style & StyleVisible) && w->surface)
            layers.push_back(Layer{w->surface, {w->rect.left, w->rect.top}, w->serial});
    return layers;
}

// Lock held: a window context is out on a shown window, so its pixels may change at any moment.
bool drawingOnScreen(const Kernel& k) {
    for (const Dc* dc : k.windowDcs)
        if (dc->window && k.alive(dc->window) && shownOnScreen(dc->window)) return true;
    return false;
}

// Surfaces are compared by address only, never read. New pixels in the same surface go unnoticed
// here and must show through drawSerial or an open window context.
bool sameLayers(const std::vector<Layer>& now, const std::vector<ScreenState::Layer>& before) {
    if (now.size() != before.size()) return false;
    for (std::size_t i = 0; i < now.size(); ++i)
        if (now[i].window != before[i].window || now[i].surface.get() != before[i].surface || !(now[i].at == before[i].at))
            return false;
    return true;
}

// Surface lock held.
void composeInto(Bitmap& screen, const std::vector<Layer>& layers, const NavState& nav) {
    if (screen.width != ScreenWidth || screen.height != ScreenHeight) screen = Bitmap(ScreenWidth, ScreenHeight);
    // Clears the last picture, so places no window covers come out black.
    std::fill(screen.pixels.begin(), screen.pixels.end(), std::uint16_t(0));
    for (const Layer& layer : layers) blit(screen, *layer.surface, layer.at);
    NavCache& cache = navCache();
    if (!cache.valid || !(cache.state == nav)) {
        cache.state = nav;
        drawNavBar(cache);
        cache.valid = true;
    }
    // The bar is painted last and so lies over any window that reaches into its rows.
    blit(screen, cache.pixels, {0, 0});
}

std::uint64_t pictureHash(const std::vector<std::uint16_t>& pixels) {
    std::uint64_t h = 1469598103934665603ULL;  // FNV-1a
    // Each pixel goes in low byte first, so the hash does not depend on the host's byte order.
    for (std::uint16_t p : pixels) {
        h = (h ^ (p & 0xFF)) * 1099511628211ULL;
        h = (h ^ (p >> 8)) * 1099511628211ULL;
    }
    return h;
}

}  // namespace

// Decides from the kernel's records without composing or reading pixels. True means only that a
// change is possible; refreshScreen then compares the real pictures.
bool screenMayHaveChanged(const Kernel& k) {
    const ScreenState& s = k.screen;
    if (!s.valid || s.drawSerial != k.drawSerial || s.clockMinute != clockMinute(k)) return true;
    if (s.navDone != k.alive(k.navDoneTarget) || s.navTitle != navTitle(k)) return true;
    return !sameLayers(shownLayers(k), s.layers) || drawingOnScreen(k);
}

// Called with the kernel lock held, and takes the surface lock inside it. Code that holds the
// surface lock must therefore not wait for the kernel lock, or the two could block each other.
FrameChange refreshScreen(Kernel& k) {
    if (!screenMayHaveChanged(k)) return FrameChange::None;
    ScreenState& s = k.screen;
    const std::vector<Layer> layers = shownLayers(k);
    NavState nav;
    nav.title = navTitle(k);
    nav.done = k.alive(k.navDoneTarget);
    nav.clock = clockText(k.startFileTime() + k.now() * 10);
    // From here the records describe the picture about to be composed, so the next call can return
    // early if nothing moved on.
    s.valid = true;
    s.drawSerial = k.drawSerial;
    s.clockMinute = clockMinute(k);
    s.navTitle = nav.title;
    s.navDone = nav.done;
    s.layers.clear();
    for (const Layer& l : layers) s.layers.push_back({l.window, l.surface.get(), l.at});
    ++k.composedFrames;
    std::lock_guard<std::recursive_mutex> pixels(surfaceLock());
    Bitmap& screen = screenSurface();
    composeInto(screen, layers, nav);
    // changedTop and changedBottom keep their old values here, so they mean something only after
    // Different.
    if (screen.pixels == s.shown) return FrameChange::Same;
    // The rows that differ from the last picture: a desktop window rescales only those.
    s.changedTop = 0;
    // The whole screen is the range when there is no earlier picture of the same size. Otherwise
    // it is narrowed from both ends, with the bottom exclusive: changes in rows 40 and 42 give 40
    // to 43.
    s.changedBottom = ScreenHeight;
    if (s.shown.size() == screen.pixels.size()) {
        auto rowSame = [&](std::int32_t y) {
            return std::equal(screen.row(y), screen.row(y) + ScreenWidth, s.shown.data() + std::size_t(y) * ScreenWidth);
        };
        while (s.changedTop < ScreenHeight && rowSame(s.changedTop)) ++s.changedTop;
        while (s.changedBottom > s.changedTop && rowSame(s.changedBottom - 1)) --s.changedBottom;
    }
    s.shown = screen.pixels;
    ++k.shownFrames;
    if (k.logFrames) k.frameLog.push_back(pictureHash(s.shown));
    return FrameChange::Different;
}

void presentFrame(Kernel& k) {
    if (refreshScreen(k) == FrameChange::Different) logFrame(k.screen.shown);
}

// Works in steps so that show, logFrame and the callback all run without the kernel lock; the
// picture is copied out under it first.
void windowFrame(Kernel& k, bool hidden, bool full, std::vector<std::uint16_t>& picture,
                 const std::function<void(std::int32_t, std::int32_t)>& show, std::function<void()>& afterFirstFrame) {
    std::int32_t top = 0, bottom = 0;
    bool present = false;
    {
        Lock lock(k.mutex);
        if (!hidden) {
            const FrameChange change = refreshScreen(k);
            present = change == FrameChange::Different || full;
            if (present) {
                picture = k.screen.shown;
                // A full repaint of an unchanged picture passes 0 and 0, an empty range: no row
                // differs from the last one shown.
                top = change == FrameChange::Different ? k.screen.changedTop : 0;
                bottom = change == FrameChange::Different ? k.screen.changedBottom : 0;
            }
        }
    }
    if (present && picture.size() == std::size_t(ScreenWidth) * ScreenHeight) {
        show(top, bottom);
        logFrame(picture);
    }
    {
        Lock lock(k.mutex);
        // Reached on every call, also when hidden or when nothing was shown.
        k.framePresented();
    }
    if (present && afterFirstFrame) {
        // Moved out and cleared before the call, so it runs once even if it leads back into this
        // function or sets a new callback.
        auto later = std::move(afterFirstFrame);
        afterFirstFrame = nullptr;
        later();
    }
}

// Composes unconditionally and leaves the kernel's ScreenState alone, so refreshScreen still
// compares with the last picture it recorded. Without a kernel the result is a black screen with
// the bar and clock.
void composeScreen() {
    std::vector<Layer> layers;
    NavState nav;
    if (Kernel* k = kernel()) {
        // This lock ends with the block, before the surface lock is taken; the layers' shared
        // surfaces stay valid.
        Lock lock(k->mutex);
        layers = shownLayers(*k);
        nav.title = navTitle(*k);
        nav.done = k->alive(k->navDoneTarget);
    }
    nav.clock = clockText(fileTimeNow());
    std::lock_guard<std::recursive_mutex> pixels(surfaceLock());
    composeInto(screenSurface(), layers, nav);
}

Bitmap captureScreen() {
    composeScreen();
    std::lock_guard<std::recursive_mutex> pixels(surfaceLock());
    // The copy is made before the guard lets go, so nobody composes into the bitmap halfway
    // through.
    return screenSurface();
}

}  // namespace plat::core
