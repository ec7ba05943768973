// Delivery of stylus, key and close input to the program's windows.
#include "platform/core/input.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/frame_log.h"
#include "platform/core/host.h"
#include "platform/core/kernel.h"
#include "platform/core/navbar.h"
#include "platform/core/window_ops.h"
#include "platform/resources.h"

namespace plat {
namespace core {
namespace {

// Turns stylus, key, text and close input from a host into messages posted to the program's
// windows. The inject functions take the kernel lock, pick a target window and post to it, so the
// program handles input later on its own threads. A stylus stroke is tracked in the kernel from
// press to release, and the window that took the press gets the rest of the stroke. The setters at
// the end choose windows for special roles and store null for one that is no longer alive.
LParam packClient(const Window* w, Point screen) {
    const Point o = clientOriginOnScreen(w);
    // Kept within a signed 16-bit range for packing. Positions may be negative: a drag to screen x
    // 50 in a client area starting at 60 gives -10.
    const auto x = std::clamp(screen.x - o.x, -32768, 32767);
    const auto y = std::clamp(screen.y - o.y, -32768, 32767);
    return packPoint(x, y);
}

// The focus window counts only while it is alive, shown and not being destroyed; otherwise keys
// fall back to the foreground window, or to nobody. The caller holds the kernel lock.
Window* keyTarget(Kernel& k) {
    if (k.alive(k.focus) && !k.focus->destroying && shownOnScreen(k.focus)) return k.focus;
    return k.alive(k.foreground) ? k.foreground : nullptr;
}

void postMove(Kernel& k, Window* w, LParam position) {
    // Moves coalesce like the handheld's: only the latest position of a run of moves waits in the queue.
    DeviceThread* t = w->thread;
    // Only the newest queued message is looked at, so a move never jumps over a press or release.
    // Down, Move 10,10 followed by a move to 12,14 leaves Down, Move 12,14.
    if (t && !t->posted.empty() && t->posted.back().window == w && t->posted.back().message == MsgMouseMove) {
        t->posted.back().lParam = position;
        return;
    }
    k.post(w, MsgMouseMove, 1, position);
}

std::optional<std::uint16_t> acceleratorCommand(std::uint32_t code, KeyModifiers mods) {
    std::vector<Accelerator> table;
    if (!loadAccelerators(appModule(), AcceleratorTableId, table)) return std::nullopt;
    for (const Accelerator& a : table) {
        // Modifiers must match exactly, so Ctrl+Shift+Q does not trigger an entry for Ctrl+Q.
        if (a.ctrl == mods.ctrl && a.shift == mods.shift && a.alt == mods.alt && std::uint32_t(a.key) == code)
            return a.command;
    }
    return std::nullopt;
}

}  // namespace

void injectStylus(StylusAction action, Point p) {
    Kernel* k = kernel();
    if (!k) return;
    Lock lock(k->mutex);
    switch (action) {
    case StylusAction::Down: {
        if (k->stylusDown) return;
        k->altAlone = false;  // a press while Alt is down: Alt was a modifier
        logPress(p);
        k->stylusDown = true;
        // Forgets the last stroke's window, so a press that hits nothing leaves its moves and
        // release without a target.
        k->capture = nullptr;
        // A live stroke target that accepts input takes presses on the bar as ordinary stylus
        // input; without one the bar reacts just to its Done button.
        if (p.y < NavBarHeight && !(k->alive(k->navStrokeTarget) && acceptsInput(k->navStrokeTarget))) {
            k->navPressed = NavDoneButton.contains(p) && k->alive(k->navDoneTarget);
            return;
        }
        Window* w = p.y < NavBarHeight ? k->navStrokeTarget : windowAt(*k, p);
        if (!w || !acceptsInput(w)) return;
        k->capture = w;
        k->post(w, MsgLButtonDown, 1, packClient(w, p));
        return;
    }
    case StylusAction::Move:
        // The captured window gets moves wherever the stylus is, even outside it. It is checked
        // again each time because it may have been destroyed during the stroke.
        if (k->stylusDown && k->alive(k->capture)) postMove(*k, k->capture, packClient(k->capture, p));
        return;
    case StylusAction::Up:
        if (!k->stylusDown) return;
        k->stylusDown = false;
        if (k->navPressed) {
            k->navPressed = false;
            // The button fires when the stylus both went down and came up on it, so sliding off
            // cancels the press.
            if (NavDoneButton.contains(p) && k->alive(k->navDoneTarget)) k->post(k->navDoneTarget, MsgCommand, 1, 0);
            return;
        }
        if (k->alive(k->capture)) k->post(k->capture, MsgLButtonUp, 0, packClient(k->capture, p));
        k->capture = nullptr;
        return;
    }
}

void injectKey(std::uint32_t code, bool down, char16_t typed, KeyModifiers mods) {
    Kernel* k = kernel();
    if (!k) return;
    std::optional<std::uint16_t> command;
    // Looked up before the lock is taken, so loading the table does not hold up the device's
    // threads.
    if (down && code != 0 && (mods.ctrl || mods.alt)) command = acceleratorCommand(code, mods);
    Lock lock(k->mutex);
    // Alt alone is the menu key: any other key pressed while it is down (an accelerator too) makes it a modifier.
    bool menuKey = down && code == KeyF10;
    if (code == KeyAlt) {
        // Alt acts on its release, and only if nothing came between: Alt down, Alt up opens the
        // menu, while Alt down, F down, Alt up does not.
        menuKey = !down && k->altAlone;
        k->altAlone = down;
    } else if (down) {
        k->altAlone = false;
    }
    // An accelerator replaces the key-down message, even when there is no window to take the
    // command. The later key-up is still posted as usual.
    if (command) {
        if (Window* w = programWindow(*k)) k->post(w, MsgCommand, 0x10000 | WParam(*command), 0);
        return;
    }
    Window* target = keyTarget(*k);
    if (!target || !acceptsInput(target)) return;
    // The character travels in the upper 16 bits above a low word of 1: 'A' (0x41) gives
    // 0x00410001.
    const auto lParam = LParam(std::intptr_t((std::uint32_t(typed) << 16) | 1u));
    k->post(target, down ? MsgKeyDown : MsgKeyUp, code, lParam);
    if (menuKey) k->post(target, MsgSysCommand, SysCommandKeyMenu, 0);
}

// Has to be called before the Alt release is injected, since injectKey() reads the flag at that
// moment.
void cancelKeyMenu() {
    Kernel* k = kernel();
    if (!k) return;
    Lock lock(k->mutex);
    k->altAlone = false;
}

// Modifiers go down before the key and come up after it in reverse order, as on a real keyboard.
// The key press between also keeps the release of Alt from opening the menu.
void strokeKey(std::uint32_t code, char16_t typed, KeyModifiers mods) {
    if (mods.ctrl) injectKey(KeyControl, true, 0, mods);
    if (mods.alt) injectKey(KeyAlt, true, 0, mods);
    if (mods.shift) injectKey(KeyShift, true, 0, mods);
    injectKey(code, true, typed, mods);
    injectKey(code, false, 0, mods);
    if (mods.shift) injectKey(KeyShift, false, 0, mods);
    if (mods.alt) injectKey(KeyAlt, false, 0, mods);
    if (mods.ctrl) injectKey(KeyControl, false, 0, mods);
}

// A character without a key code, such as '!', is sent with code 0 and still carries itself in the
// message.
void typeKeys(std::u16string_view text) {
    for (char16_t c : text) {
        const std::uint32_t code = keyCodeFor(c);
        injectKey(code, true, c, {});
        injectKey(code, false, 0, {});
    }
}

void injectText(std::u16string_view text) {
    Kernel* k = kernel();
    if (!k) return;
    // Held over the whole loop, so all characters go to the same window.
    Lock lock(k->mutex);
    Window* target = keyTarget(*k);
    if (!target || !acceptsInput(target)) return;
    for (char16_t c : text) k->post(target, MsgChar, WParam(c), 1);
}

void requestClose() {
    Kernel* k = kernel();
    if (!k) return;
    Lock lock(k->mutex);
    if (Window* w = programWindow(*k)) {
        k->post(w, MsgClose, 0, 0);
        return;
    }
    // With no window to ask, the main thread is told to quit with code 0 instead; this covers a
    // program that has not opened a window yet.
    for (auto& t : k->threads()) {
        if (t->isMain && t->state != ThreadState::Ended) {
            t->quitPosted = true;
            t->quitCode = 0;
        }
    }
    k->kick();
}

void requestSuspend() {
    Kernel* k = kernel();
    if (!k) return;
    Lock lock(k->mutex);
    if (Window* w = programWindow(*k)) k->post(w, MsgSuspend, 0, 0);
}

// Letters share the code of their capital, so 'q' and 'Q' both give 81, and digits are their own
// code. Characters outside letters, digits and the space give 0.
std::uint32_t keyCodeFor(char16_t c) {
    if (c >= u'a' && c <= u'z') return std::uint32_t(c - u'a' + u'A');
    if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c;
    if (c == u' ') return KeySpace;
    return 0;
}

}  // namespace core

void setNavBarDoneTarget(Window* window) {
    core::Kernel* k = core::kernel();
    if (!k) return;
    core::Lock lock(k->mutex);
    k->navDoneTarget = k->alive(window) ? window : nullptr;
    // The bar's look depends on whether there is a Done target, so the screen is marked as
    // changed.
    k->touchScreen();
}

void setNavBarStrokeTarget(Window* window) {
    core::Kernel* k = core::kernel();
    if (!k) return;
    core::Lock lock(k->mutex);
    k->navStrokeTarget = k->alive(window) ? window : nullptr;
}

namespace {

struct MenuWatch {
    std::mutex lock;
    std::function<void(const ShownMenus&)> watcher;
};

MenuWatch& menuWatch() {
    static MenuWatch& watch = *new MenuWatch;  // never destroyed: a menu may close while the process ends
    return watch;
}

}  // namespace

void setMenuWatcher(std::function<void(const ShownMenus&)> watcher) {
    std::lock_guard guard(menuWatch().lock);
    menuWatch().watcher = std::move(watcher);
}

// The watcher runs with the mutex held, so it must not call setMenuWatcher() or this function
// itself, or it would deadlock. In return, once setMenuWatcher() has returned, the old watcher is
// no longer running.
void tellMenusShown(const ShownMenus& menus) {
    std::lock_guard guard(menuWatch().lock);
    if (menuWatch().watcher) menuWatch().watcher(menus);
}

void setAcceleratorTarget(Window* window) {
    core::Kernel* k = core::kernel();
    if (!k) return;
    core::Lock lock(k->mutex);
    k->acceleratorTarget = k->alive(window) ? window : nullptr;
}

}  // namespace plat
