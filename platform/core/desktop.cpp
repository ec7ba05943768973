// The SDL desktop window: presentation of the composed screen and translation of SDL input.
#include "platform/core/desktop.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>

#include "platform/core/compositor.h"
#include "platform/core/input.h"
#include "platform/core/kernel.h"
#include "platform/core/utf.h"
#include "platform/image.h"
#include "platform/resources.h"

namespace plat::core {
namespace {

// Opens an SDL window on the device's screen and runs it in one loop that alternates between
// presenting frames and delivering input. open() builds window, renderer and texture, run() loops
// until the device is over, and close() takes down whatever open() managed to build. At frame time
// present() copies the composed pixels into the texture; between frames handle() turns SDL events
// into calls of the inject functions, in device coordinates. Kernel state is shared with the
// device's threads, so it is touched under the kernel mutex, and a request to raise the window
// reaches the loop as an SDL event.
constexpr std::uint32_t IconId = 108;

struct KeyInfo {
    std::uint32_t code = 0;
    char16_t typed = 0;      // what keys that send no text input type
    bool textFollows = false;  // the character comes with SDL's text input event
};

// A code of 0 means the key is not delivered as a key press, and the caller leaves it to text
// input. Letters and digits map by their offset from the first of their range: SDLK_c is two past
// SDLK_a, giving 'C'.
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

// Picks the largest whole scale whose window stays within 85 percent of the desktop both ways. On
// 1920 x 1080 the height gives 918 / 320 = 2 and the width 1632 / 240 = 6, so the scale is 2. A
// small desktop still gets 1, and an unreadable display mode gets 2.
int defaultScale() {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return 2;
    const int byHeight = mode.h * 85 / 100 / ScreenHeight;
    const int byWidth = mode.w * 85 / 100 / ScreenWidth;
    return std::max(1, std::min(byHeight, byWidth));
}

// Any failure here returns quietly and leaves the window with its default icon, since the icon is
// not worth refusing to start for.
void setIcon(SDL_Window* window) {
    const auto bytes = findResource(appModule(), ResType::Icon, IconId);
    RgbaImage icon;
    if (bytes.empty() || !decodeIcon(bytes.data(), bytes.size(), 32, icon) || icon.width <= 0 || icon.height <= 0) return;
    // The surface borrows the pixels of `icon` instead of copying them, so it has to be freed
    // before `icon` goes out of scope. The pitch is in bytes, four to a pixel.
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

// On failure this returns false with `error` filled in and leaves the parts already made in their
// members, where close() finds and releases them.
bool DesktopWindow::open(const DeviceOptions& options, std::string& error) {
    // Set before the texture is made, because SDL reads this hint when a texture is created.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest neighbour: crisp device pixels
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open the display: ") + SDL_GetError();
        return false;
    }
    // Noted at once, so that close() shuts SDL down even when a later step of open() fails.
    videoUp_ = true;
    const int scale = options.scale > 0 ? options.scale : defaultScale();
    const std::uint32_t flags = std::uint32_t(SDL_WINDOW_RESIZABLE) | (options.fullscreen ? std::uint32_t(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0u);
    window_ = SDL_CreateWindow("Quorble", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, ScreenWidth * scale,
                               ScreenHeight * scale, flags);
    if (!window_) {
        error = std::string("cannot open the window: ") + SDL_GetError();
        return false;
    }
    setIcon(window_);
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) {
        error = std::string("cannot draw in the window: ") + SDL_GetError();
        return false;
    }
    SDL_RenderSetLogicalSize(renderer_, ScreenWidth, ScreenHeight);  // letterboxed, input scaled back
    // Whole multiples only: a 600 x 900 window would fit the screen 2.5 times across, but shows it
    // at 2, as 480 x 640 with bars around it.
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
    // The format matches the 16-bit pixels of the composed screen, so frames are uploaded without
    // conversion; streaming suits a texture rewritten for each frame.
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB565, SDL_TEXTUREACCESS_STREAMING, ScreenWidth,
                                 ScreenHeight);
    if (!texture_) {
        error = std::string("cannot make the screen texture: ") + SDL_GetError();
        return false;
    }
    // SDL returns the largest 32-bit value when it has no event numbers left; run() checks for
    // that before using the number.
    raiseEvent_ = SDL_RegisterEvents(1);
    SDL_StartTextInput();
    return true;
}

// Goes from the texture to the renderer to the window, since each is made from the next. The null
// pointers and the cleared flag make a second call harmless, which matters because the destructor
// calls this too.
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
        // May be called from another thread, so it just queues an event, which SDL allows from any
        // thread; handle() then touches the window on this one. The event number is captured by
        // value, so the callback holds no pointer to this object.
        k->raiseDesktopWindow = [type = raiseEvent_] {
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        };
    }
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    const std::uint64_t period = std::max<std::uint64_t>(1, frequency / FramesPerSecond);
    std::uint64_t next = SDL_GetPerformanceCounter();
    while (!deviceOver(k)) {
        const std::uint64_t now = SDL_GetPerformanceCounter();
        if (now >= next) {
            present(k);
            next += period;
            if (next <= now) next = now + period;  // fell behind: no burst of catch-up frames
            continue;
        }
        // Rounded up, so that a remainder below one millisecond does not become a wait of 0 and a
        // busy loop. With 5.4 ms left it waits 6. The cap of 20 ms bounds how long the end of the
        // device can go unnoticed.
        const auto waitMs = int(std::min<std::uint64_t>((next - now) * 1000 / frequency + 1, 20));
        SDL_Event e;
        // Once one event arrives the whole queue is drained, so a burst of input is delivered
        // before the next frame is considered.
        if (SDL_WaitEventTimeout(&e, waitMs)) {
            handle(e);
            while (SDL_PollEvent(&e)) handle(e);
        }
    }
    // The callback pushes into SDL's queue, which close() may shut down next, so it is withdrawn
    // before run() returns.
    Lock lock(k->mutex);
    k->raiseDesktopWindow = nullptr;
}

// The pixels are copied under surfaceLock() and uploaded after it is released, so drawing
// elsewhere is not held up by the renderer.
void DesktopWindow::present(Kernel* k) {
    composeScreen();
    {
        std::lock_guard<std::recursive_mutex> pixels(surfaceLock());
        frame_ = screenSurface().pixels;
    }
    // SDL reads a full screen of pixels from the pointer, so a buffer of another size must not
    // reach it; the texture then keeps its previous picture. The pitch is 240 * 2 = 480 bytes.
    if (frame_.size() == std::size_t(ScreenWidth) * ScreenHeight)
        SDL_UpdateTexture(texture_, nullptr, frame_.data(), ScreenWidth * int(sizeof(std::uint16_t)));
    // The clear paints the bars that the letterboxed picture does not cover.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    // Reported after SDL has been given the frame, and with the kernel lock taken just for this,
    // so rendering never runs under it.
    Lock lock(k->mutex);
    k->framePresented();
}

void DesktopWindow::toggleFullscreen() {
    // The desktop fullscreen flag is made of several bits, one shared with plain fullscreen, so
    // the whole mask is compared instead of testing for a nonzero result.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void DesktopWindow::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        requestClose();
        return;
    case SDL_MOUSEBUTTONDOWN:
        // The renderer's logical size has already scaled the position to device pixels, so a press
        // on the bars falls outside the screen and is dropped. Moves and releases are not filtered
        // this way: a drag that leaves the screen must still be able to end.
        if (e.button.button == SDL_BUTTON_LEFT && e.button.x >= 0 && e.button.x < ScreenWidth && e.button.y >= 0 &&
            e.button.y < ScreenHeight)
            injectStylus(StylusAction::Down, {e.button.x, e.button.y});
        return;
    case SDL_MOUSEMOTION:
        if (e.motion.state & SDL_BUTTON_LMASK) injectStylus(StylusAction::Move, {e.motion.x, e.motion.y});
        return;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT) injectStylus(StylusAction::Up, {e.button.x, e.button.y});
        return;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const bool down = e.type == SDL_KEYDOWN;
        // F11 belongs to the host and is swallowed on press and release alike. Repeats are
        // ignored, or holding the key would flip the window back and forth.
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
            // SDL_GETEVENT takes the text event off the queue, so the SDL_TEXTINPUT case does not
            // deliver the same character again. With Shift+A the code is 'A' and the text "A"; if
            // no text is queued, the press carries no character.
            if (SDL_PeepEvents(&t, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) text = utf8ToUtf16(t.text.text);
        }
        const char16_t typed = !text.empty() ? text.front() : down ? info.typed : 0;
        injectKey(info.code, down, typed, mods);
        // A press has room for one character, so any further ones follow as plain text: for "ab"
        // the press carries 'a' and 'b' is injected after it.
        if (text.size() > 1) injectText(std::u16string_view(text).substr(1));
        return;
    }
    // Text that no key press has claimed ends up here, such as punctuation, whose keys have no
    // code in keyInfo().
    case SDL_TEXTINPUT:
        injectText(utf8ToUtf16(e.text.text));
        return;
    default:
        // The number is assigned at run time, so it cannot be a case label. Restoring comes first
        // because a minimised window has to be brought back before it can be raised.
        if (e.type == raiseEvent_ && window_) {
            SDL_RestoreWindow(window_);
            SDL_RaiseWindow(window_);
        }
        return;
    }
}

}  // namespace plat::core
