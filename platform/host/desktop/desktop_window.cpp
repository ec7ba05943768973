// The SDL desktop window: presentation of the composed screen when it changes, and translation of SDL input.
#include "platform/host/desktop/desktop_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/core/compositor.h"
#include "platform/core/input.h"
#include "platform/core/kernel.h"
#include "platform/core/utf.h"
#include "platform/image.h"
#include "platform/resources.h"
#include "platform/system.h"

namespace plat::core {
namespace {

constexpr std::uint32_t IconId = 108;
// The launcher entry's id (example.brellix.Quorble.desktop).
constexpr const char* LauncherId = "example.brellix.Quorble";

struct KeyInfo {
    std::uint32_t code = 0;
    char16_t typed = 0;      // what keys that send no text input type
    bool textFollows = false;  // the character comes with SDL's text input event
};

KeyInfo keyInfo(SDL_Keycode key) {
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return {KeyReturn, u'\r', false};
    case SDLK_ESCAPE: return {KeyEscape, 0x1B, false};
    case SDLK_BACKSPACE: return {KeyBack, 0x08, false};
    case SDLK_TAB: return {KeyTab, u'\t', false};
    case SDLK_SPACE: return {KeySpace, 0, true};
    case SDLK_LEFT: return {KeyLeft, 0, false};
    case SDLK_RIGHT: return {KeyRight, 0, false};
    case SDLK_UP: return {KeyUp, 0, false};
    case SDLK_DOWN: return {KeyDown, 0, false};
    case SDLK_HOME: return {KeyHome, 0, false};
    case SDLK_END: return {KeyEnd, 0, false};
    case SDLK_DELETE: return {KeyDelete, 0, false};
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return {KeyShift, 0, false};
    case SDLK_LCTRL:
    case SDLK_RCTRL: return {KeyControl, 0, false};
    case SDLK_LALT:
    case SDLK_RALT: return {KeyAlt, 0, false};
    case SDLK_F1: return {KeyF1, 0, false};
    case SDLK_F10: return {KeyF10, 0, false};
    default: break;
    }
    if (key >= SDLK_a && key <= SDLK_z) return {std::uint32_t('A' + (key - SDLK_a)), 0, true};
    if (key >= SDLK_0 && key <= SDLK_9) return {std::uint32_t('0' + (key - SDLK_0)), 0, true};
    return {};
}

KeyModifiers modifiersOf(std::uint16_t mod) {
    return {(mod & KMOD_CTRL) != 0, (mod & KMOD_SHIFT) != 0, (mod & KMOD_ALT) != 0};
}

// The usable area of the desktop less a title bar and borders: the window's default size fits in it.
constexpr int DecorationHeight = 48;
constexpr int DecorationWidth = 16;

SDL_Rect usableArea() {
    SDL_Rect area{0, 0, 1024, 768};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) area = {0, 0, mode.w, mode.h};
    }
    return area;
}

// The window's scale: the one asked for, but never so large that its title bar leaves the screen (the player is
// told when it is cut).
int chooseScale(int asked, const SDL_Rect& area) {
    const int fits = wholeScaleFitting(area.w - DecorationWidth, area.h - DecorationHeight);
    if (asked > fits)
        std::fprintf(stderr, "quorble: --scale %d does not fit the screen; using --scale %d\n", asked, fits);
    return asked > 0 ? std::min(asked, fits) : fits;
}

bool isSet(const char* value) { return value && *value; }

// Why no window could be opened, in the player's words: the drivers SDL tried tell them nothing.
std::string noWindowMessage(const char* askedDriver) {
    if (isSet(askedDriver))
        return std::string("cannot open a window: SDL_VIDEODRIVER=") + askedDriver + " failed: " + SDL_GetError();
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (isSet(x11)) return std::string("cannot open a window: the display DISPLAY=") + x11 + " does not answer";
    if (isSet(wayland))
        return std::string("cannot open a window: the display WAYLAND_DISPLAY=") + wayland + " does not answer";
    return "cannot open a window: no display found (is DISPLAY or WAYLAND_DISPLAY set?)";
}

// Our sharp scaler writes 32-bit XRGB; other window surfaces go through a conversion.
bool xrgbSurface(const SDL_Surface* s) {
    return s->format->format == SDL_PIXELFORMAT_RGB888 || s->format->format == SDL_PIXELFORMAT_ARGB8888;
}

// Milliseconds until the device clock's next minute: the navigation bar's clock changes then.
int msToNextMinute() {
    const std::uint64_t t = fileTimeNow() / 10000;  // ms
    return int(60000 - t % 60000) + 1;
}

void setIcon(SDL_Window* window) {
    const auto bytes = findResource(appModule(), ResType::Icon, IconId);
    RgbaImage icon;
    if (bytes.empty() || !decodeIcon(bytes.data(), bytes.size(), 32, icon) || icon.width <= 0 || icon.height <= 0) return;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(icon.pixels.data(), icon.width, icon.height, 32,
                                                              icon.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

bool deviceOver(Kernel* k) {
    Lock lock(k->mutex);
    return k->programEnded() || k->shuttingDown();
}

}  // namespace

std::unique_ptr<HostWindow> makeHostWindow(const DeviceOptions& options, std::function<void()> afterFirstFrame) {
    return std::make_unique<DesktopWindow>(options, std::move(afterFirstFrame));
}

DesktopWindow::DesktopWindow(const DeviceOptions& options, std::function<void()> afterFirstFrame)
    : afterFirstFrame_(std::move(afterFirstFrame)), scale_(options.scale), fullscreen_(options.fullscreen) {
    // Docks and task bars match the window with its launcher entry by the window's class (X11) or app id
    // (Wayland): both are the entry's id. A class the player sets in the environment stays. Set here, before the
    // program's threads start: the environment is not for changing while another thread reads it.
    ::setenv("SDL_VIDEO_X11_WMCLASS", LauncherId, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", LauncherId, 0);
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    driverAsked_ = isSet(asked);
    if (driverAsked_) askedDriver_ = asked;
}

bool DesktopWindow::open(std::string& error) {
    // Every click counts, the one that brings the window to the front included; a finger is the stylus, and the
    // mouse events SDL makes up from touches are dropped where they arrive.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // The window surface is plain shared memory: no GL context for a 240 x 320 picture.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    const char* asked = driverAsked_ ? askedDriver_.c_str() : nullptr;
    if (!driverAsked_) {
        // Real displays only, never SDL's offscreen or dummy driver; Wayland needs its runtime folder (else
        // its library complains on standard error before SDL moves on).
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        SDL_SetHint(SDL_HINT_VIDEODRIVER, runtime && *runtime ? "x11,wayland,kmsdrm" : "x11,kmsdrm");
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = noWindowMessage(asked);
        return false;
    }
    videoUp_ = true;
    // SDL's offscreen and dummy drivers show nothing: only taken when asked for by name.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driverAsked_ && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        error = noWindowMessage(nullptr);
        return false;
    }
    const SDL_Rect area = usableArea();
    const int scale = chooseScale(scale_, area);
    const int w = ScreenWidth * scale, h = ScreenHeight * scale;
    const int x = area.x + std::max(0, (area.w - w) / 2);
    const int y = area.y + std::max(DecorationHeight / 2, (area.h - h) / 2);
    // Full screen starts from this window too (hidden until then), so F11 brings it back.
    const std::uint32_t flags = std::uint32_t(SDL_WINDOW_RESIZABLE) | std::uint32_t(SDL_WINDOW_ALLOW_HIGHDPI) |
                                (fullscreen_ ? std::uint32_t(SDL_WINDOW_HIDDEN) : 0u);
    window_ = SDL_CreateWindow("Quorble", x, y, w, h, flags);
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    if (fullscreen_) {
        setFullscreen(true);
        SDL_ShowWindow(window_);
    }
    SDL_SetWindowMinimumSize(window_, ScreenWidth, ScreenHeight);
    setIcon(window_);
    if (const char* r = std::getenv("QUORBLE_RENDERER"); r && *r && std::strcmp(r, "surface") != 0) {
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, std::strcmp(r, "gl") == 0 ? "opengl" : r);
        renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (renderer_)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                         ScreenHeight);
        if (!renderer_ || !texture_) {
            error = std::string("cannot draw in the window: ") + SDL_GetError();
            return false;
        }
    } else if (!SDL_GetWindowSurface(window_)) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    raiseEvent_ = SDL_RegisterEvents(2);
    wakeEvent_ = raiseEvent_ == std::uint32_t(-1) ? raiseEvent_ : raiseEvent_ + 1;
    SDL_StartTextInput();
    return true;
}

void DesktopWindow::close() {
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    if (videoUp_) SDL_Quit();
    videoUp_ = false;
}

void DesktopWindow::run(Kernel* k) {
    if (raiseEvent_ != std::uint32_t(-1)) {
        Lock lock(k->mutex);
        k->raiseDesktopWindow = [type = raiseEvent_] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        };
        k->wakePresenter = [type = wakeEvent_] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        };
    }
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t period = std::max<std::uint64_t>(1, frequency / FramesPerSecond);
    std::uint64_t next = SDL_GetPerformanceCounter();
    while (!deviceOver(k)) {
        updateVisibility();
        bool busy = false;
        {
            Lock lock(k->mutex);
            // While hidden nothing is composed; threads that wait for a frame boundary still get theirs.
            busy = k->frameWanted || (!hidden_ && (needFull_ || screenMayHaveChanged(*k)));
            k->presenterAsleep = !busy;
        }
        const std::uint64_t now = SDL_GetPerformanceCounter();
        int waitMs = 0;
        if (busy) {
            if (now >= next) {
                frame(k);
                next += period;
                if (next <= now) next = now + period;  // fell behind: no burst of catch-up frames
                continue;
            }
            waitMs = int(std::min<std::uint64_t>((next - now) * 1000 / frequency + 1, 20));
        } else {
            // Nothing to show: sleep until input, a wake from the device, or the clock's next minute.
            waitMs = msToNextMinute();
            next = std::max(next, now);
        }
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, waitMs)) {
            handle(e);
            while (SDL_PollEvent(&e)) handle(e);
        }
        if (!busy) {
            Lock lock(k->mutex);
            k->presenterAsleep = false;
            next = std::max(next, SDL_GetPerformanceCounter());  // the first frame after a rest comes at once
        }
    }
    Lock lock(k->mutex);
    k->raiseDesktopWindow = nullptr;
    k->wakePresenter = nullptr;
    k->presenterAsleep = false;
}

void DesktopWindow::frame(Kernel* k) {
    windowFrame(*k, hidden_, needFull_, frame_, [this](std::int32_t top, std::int32_t bottom) { show(top, bottom); },
                afterFirstFrame_);
}

void DesktopWindow::show(std::int32_t top, std::int32_t bottom) {
    if (renderer_) {
        showWithRenderer();
    } else if (!showOnSurface(top, bottom)) {
        needFull_ = true;  // try again at the next frame
        return;
    }
    needFull_ = false;
}

bool DesktopWindow::showOnSurface(std::int32_t top, std::int32_t bottom) {
    SDL_Surface* s = SDL_GetWindowSurface(window_);  // SDL makes a new one after a resize
    if (!s || s->w <= 0 || s->h <= 0) return false;
    bool full = needFull_;
    if (s->w != view_.outW || s->h != view_.outH) {
        view_ = fitScreen(s->w, s->h);
        scaler_.setView(view_);
        full = true;
    }
    if (full) {
        top = 0;
        bottom = ScreenHeight;
    }
    if (top >= bottom) return true;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    std::int32_t first = 0, last = 0;
    if (full) SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    if (xrgbSurface(s)) {
        scaler_.scale(frame_.data(), top, bottom, static_cast<std::uint8_t*>(s->pixels), s->pitch, first, last);
    } else {
        // Scale into a picture-sized buffer of our own, then let SDL convert the rows into the surface.
        const std::int32_t pitch = view_.width * 4;
        staging_.resize(std::size_t(view_.width) * std::size_t(view_.outH));
        auto* base = reinterpret_cast<std::uint8_t*>(staging_.data()) - std::size_t(view_.left) * 4;
        scaler_.scale(frame_.data(), top, bottom, base, pitch, first, last);
        if (last > first) {
            auto* dst = static_cast<std::uint8_t*>(s->pixels) + std::size_t(first) * std::size_t(s->pitch) +
                        std::size_t(view_.left) * s->format->BytesPerPixel;
            SDL_ConvertPixels(view_.width, last - first, SDL_PIXELFORMAT_RGB888,
                              reinterpret_cast<std::uint8_t*>(staging_.data()) + std::size_t(first) * std::size_t(pitch),
                              pitch, s->format->format, dst, s->pitch);
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    if (full) return SDL_UpdateWindowSurface(window_) == 0;
    if (last <= first) return true;
    const SDL_Rect rows{view_.left, first, view_.width, last - first};
    return SDL_UpdateWindowSurfaceRects(window_, &rows, 1) == 0;
}

void DesktopWindow::showWithRenderer() {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &w, &h) == 0 && (w != view_.outW || h != view_.outH)) view_ = fitScreen(w, h);
    SDL_UpdateTexture(texture_, nullptr, frame_.data(), ScreenWidth * int(sizeof(std::uint16_t)));
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect to{view_.left, view_.top, view_.width, view_.height};
    SDL_RenderCopy(renderer_, texture_, nullptr, &to);
    SDL_RenderPresent(renderer_);
}

void DesktopWindow::updateVisibility() {
    const std::uint32_t flags = SDL_GetWindowFlags(window_);
    const bool hidden = (flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    if (hidden_ && !hidden) needFull_ = true;
    hidden_ = hidden;
}

Point DesktopWindow::toScreen(double x, double y) {
    // Events come in window coordinates; the picture is laid out in drawable pixels (more of them on high DPI).
    int pw = 0, ph = 0, ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_, &pw, &ph);
    } else if (SDL_Surface* s = SDL_GetWindowSurface(window_)) {
        pw = s->w;
        ph = s->h;
    }
    if (ww <= 0 || wh <= 0 || pw <= 0 || ph <= 0) return {-1, -1};
    if (pw != view_.outW || ph != view_.outH) {
        view_ = fitScreen(pw, ph);
        scaler_.setView(view_);
        needFull_ = true;
    }
    return windowToScreen(view_, x * pw / ww, y * ph / wh);
}

void DesktopWindow::setFullscreen(bool on) {
    if (on) {
        // A window manager that frames the window grants full screen and later gives the window back as it was.
        // With none (no frame), the window would keep its size while SDL takes it for the screen's, showing a
        // corner of the picture: it is made as large as the screen first, and given its place back afterwards.
        int top = 0, left = 0, bottom = 0, right = 0;
        const bool framed =
            SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) == 0 && (top > 0 || left > 0);
        SDL_Rect screen;
        resizedForFullscreen_ =
            !framed && SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &screen) == 0;
        if (resizedForFullscreen_) {
            SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
            SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
            SDL_SetWindowPosition(window_, screen.x, screen.y);
            SDL_SetWindowSize(window_, screen.w, screen.h);
        }
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        if (resizedForFullscreen_) {
            SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
        }
        resizedForFullscreen_ = false;
    }
}

void DesktopWindow::toggleFullscreen() {
    setFullscreen((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void DesktopWindow::handle(const SDL_Event& e) {
    auto onScreen = [](Point p) { return p.x >= 0 && p.x < ScreenWidth && p.y >= 0 && p.y < ScreenHeight; };
    switch (e.type) {
    case SDL_QUIT:
        requestClose();
        return;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            needFull_ = true;
            break;
        default:
            break;
        }
        return;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || fingerDown_) return;
        if (const Point p = toScreen(e.button.x, e.button.y); onScreen(p)) {
            mouseDown_ = true;
            injectStylus(StylusAction::Down, p);
        }
        return;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
        injectStylus(StylusAction::Move, toScreen(e.motion.x, e.motion.y));
        return;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) return;
        mouseDown_ = false;
        injectStylus(StylusAction::Up, toScreen(e.button.x, e.button.y));
        return;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // One finger at a time is the stylus; touch coordinates are fractions of the window.
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window_, &ww, &wh);
        const Point p = toScreen(double(e.tfinger.x) * ww, double(e.tfinger.y) * wh);
        if (e.type == SDL_FINGERDOWN) {
            if (fingerDown_ || mouseDown_ || !onScreen(p)) return;
            fingerDown_ = true;
            finger_ = e.tfinger.fingerId;
            injectStylus(StylusAction::Down, p);
        } else if (fingerDown_ && e.tfinger.fingerId == finger_) {
            if (e.type == SDL_FINGERUP) fingerDown_ = false;
            injectStylus(e.type == SDL_FINGERUP ? StylusAction::Up : StylusAction::Move, p);
        }
        return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        if (e.key.keysym.sym == SDLK_F11) {
            if (down && !e.key.repeat) toggleFullscreen();
            return;
        }
        const KeyInfo info = keyInfo(e.key.keysym.sym);
        if (info.code == 0) return;  // its text, if any, arrives as text input
        const KeyModifiers mods = modifiersOf(e.key.keysym.mod);
        // SDL lets go of the held keys when the window loses the keyboard (Alt+Tab): that Alt is no menu key.
        if (!down && info.code == KeyAlt && SDL_GetKeyboardFocus() != window_) cancelKeyMenu();
        std::u16string text;
        if (down && info.textFollows) {
            // SDL queues the key's text right behind the key itself: the press carries its character.
            SDL_Event t;
            if (SDL_PeepEvents(&t, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) text = utf8ToUtf16(t.text.text);
        }
        const char16_t typed = !text.empty() ? text.front() : down ? info.typed : 0;
        injectKey(info.code, down, typed, mods);
        if (text.size() > 1) injectText(std::u16string_view(text).substr(1));
        return;
    }
    case SDL_TEXTINPUT:
        injectText(utf8ToUtf16(e.text.text));
        return;
    default:
        if (e.type == raiseEvent_ && window_) {
            SDL_RestoreWindow(window_);
            SDL_RaiseWindow(window_);
        }
        return;  // a wake from the device only ends the wait
    }
}

}  // namespace plat::core
