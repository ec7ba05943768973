// Window classes, creation and destruction, geometry, z-order, foreground and focus.
#include <algorithm>

#include "platform/core/instance.h"
#include "platform/core/kernel.h"
#include "platform/core/window_ops.h"
#include "platform/window.h"

namespace plat {
namespace core {
namespace {

// Keeps a window's backing surface within reason whatever size a caller asks for.
constexpr std::int32_t MaxWindowSide = 4096;
// Together with MaxWindowSide this bounds every edge makeRect can produce: the furthest right or
// bottom edge is 32767 + 4096 = 36863, so later sums of such values stay far from 32-bit overflow.
constexpr std::int32_t MaxCoordinate = 32767;
constexpr Colour FrameColour = rgb(64, 64, 64);

std::int32_t clampSide(std::int32_t v) { return std::clamp(v, 0, MaxWindowSide); }
std::int32_t clampCoordinate(std::int32_t v) { return std::clamp(v, -MaxCoordinate, MaxCoordinate); }

// The corner is clamped before the size is added, so the addition itself cannot overflow. A
// negative width or height becomes 0 and gives an empty rectangle instead of an inverted one.
Rect makeRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    x = clampCoordinate(x);
    y = clampCoordinate(y);
    return {x, y, x + clampSide(width), y + clampSide(height)};
}

// The row pointers are used raw, so the rectangle is cut to the bitmap first. The frame edges need
// this: on a surface without width the right edge is asked for as {-1, 0, 0, ht}.
void fillBitmap(Bitmap& b, const Rect& r, std::uint16_t pixel) {
    const Rect c = intersectRect(r, b.bounds());
    for (std::int32_t y = c.top; y < c.bottom; ++y) std::fill(b.row(y) + c.left, b.row(y) + c.right, pixel);
}

// A fresh backing surface: the class background, and the one-pixel frame of framed windows.
std::shared_ptr<Bitmap> makeSurface(const Window& w, const Bitmap* old) {
    auto surface = std::make_shared<Bitmap>(w.rect.width(), w.rect.height());
    const std::uint16_t background = w.windowClass.blackBackground ? 0 : toRgb565(rgb(255, 255, 255));
    fillBitmap(*surface, surface->bounds(), background);
    // On a resize the old picture stays in the shared top-left part until the window repaints:
    // going from 100x80 to 60x120 copies 60x80 pixels, and the rest keeps the background.
    if (old) {
        const Rect common = intersectRect(old->bounds(), surface->bounds());
        for (std::int32_t y = common.top; y < common.bottom; ++y)
            std::copy(old->row(y) + common.left, old->row(y) + common.right, surface->row(y) + common.left);
    }
    // Drawn after the copy, so that the new edges win over whatever old pixels landed there.
    if (frameInset(&w) > 0) {
        const std::uint16_t frame = toRgb565(FrameColour);
        const std::int32_t wd = surface->width, ht = surface->height;
        fillBitmap(*surface, {0, 0, wd, 1}, frame);
        fillBitmap(*surface, {0, ht - 1, wd, ht}, frame);
        fillBitmap(*surface, {0, 0, 1, ht}, frame);
        fillBitmap(*surface, {wd - 1, 0, wd, ht}, frame);
    }
    return surface;
}

// The walk starts at the window itself, so a window counts as owned by itself. bringToTop relies
// on that to gather the raised window together with its dependants.
bool ownedBy(const Window* w, const Window* owner) {
    for (const Window* o = w; o; o = o->owner)
        if (o == owner) return true;
    return false;
}

// An empty class name or title matches anything, so with both empty the first window tested
// matches.
bool classMatches(const Window& w, std::u16string_view className, std::u16string_view title) {
    return (className.empty() || w.windowClass.name == className) && (title.empty() || w.title == title);
}

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------

Window* topLevelOf(Window* w) {
    while (w->isChild()) w = w->parent;
    return w;
}

// A child has no frame whatever its style says: the frame is painted along the edge of a surface,
// and only top-level windows are given one.
std::int32_t frameInset(const Window* w) { return !w->isChild() && (w->style & FrameStyles) ? 1 : 0; }

// A child's rectangle is relative to its parent's client area, so this and clientOriginOnScreen
// call each other up to the top-level window. With a framed top-level window at (100, 50) the
// client origin is (101, 51), and a child at (10, 20) lands at (111, 71).
Rect screenRectOf(const Window* w) {
    if (!w->isChild()) return w->rect;
    const Point o = clientOriginOnScreen(w->parent);
    return w->rect.offset(o.x, o.y);
}

Point clientOriginOnScreen(const Window* w) {
    const Rect r = screenRectOf(w);
    const std::int32_t inset = frameInset(w);
    return {r.left + inset, r.top + inset};
}

// The floor of 0 matters for framed windows under two pixels wide or high, where taking off both
// edges would give a negative size.
Point clientSize(const Window* w) {
    const std::int32_t inset = frameInset(w);
    return {std::max(0, w->rect.width() - 2 * inset), std::max(0, w->rect.height() - 2 * inset)};
}

// Follows parents but not owners: a hidden parent hides its children, while a hidden owner leaves
// the windows it owns on screen.
bool shownOnScreen(const Window* w) {
    for (; w; w = w->isChild() ? w->parent : nullptr)
        if (!(w->style & StyleVisible)) return false;
    return true;
}

// A disabled parent blocks input to everything inside it, even if the child's own flag is set. As
// with visibility, owners play no part.
bool acceptsInput(const Window* w) {
    for (; w; w = w->isChild() ? w->parent : nullptr)
        if (!w->enabled) return false;
    return true;
}

// Works in the coordinates of the top-level window's surface, whose zero point is the window's
// corner and not its client corner. In a framed 100x80 window, a 30x20 child at (90, 10) gets
// origin (91, 11) and client area {91, 11, 121, 31}, which the parent's client area {1, 1, 99, 79}
// cuts to {91, 11, 99, 31}.
Rect clientClipOnSurface(const Window* w, Point& origin) {
    const Window* top = w;
    while (top->isChild()) top = top->parent;
    const Point topLeft{top->rect.left, top->rect.top};
    auto clientOnSurface = [&topLeft](const Window* x) {
        const Point o = clientOriginOnScreen(x);
        const Point s = clientSize(x);
        return Rect{o.x - topLeft.x, o.y - topLeft.y, o.x - topLeft.x + s.x, o.y - topLeft.y + s.y};
    };
    Rect clip = clientOnSurface(w);
    // Taken before any clipping, so drawing keeps its true offset when the window's left or top
    // part is cut away; the origin may then be negative or lie outside the clip.
    origin = {clip.left, clip.top};
    for (const Window* p = w; p->isChild(); p = p->parent) clip = intersectRect(clip, clientOnSurface(p->parent));
    if (top->surface) clip = intersectRect(clip, top->surface->bounds());
    return clip;
}

// ---- Z-order, activation, hit testing ----------------------------------------------------------

void invalidateTree(Window* w) {
    w->needsPaint = true;
    for (Window* c : w->children) invalidateTree(c);
}

void bringToTop(Kernel& k, Window* top) {
    // The window rises with everything it owns; owned windows keep their order above their owner.
    std::vector<Window*> group;
    // The z-order runs from bottom to top, the last entry being topmost. With a1 owned by A,
    // raising A turns [A, B, a1, C] into [B, C, A, a1].
    for (Window* w : k.zOrder)
        if (ownedBy(w, top)) group.push_back(w);
    // The raised window goes to the front of the group, and so beneath all it owns, even if it
    // stood above some of them: [a1, A] becomes [A, a1]. The stable form keeps the others in their
    // order.
    std::stable_partition(group.begin(), group.end(), [top](Window* w) { return w == top; });
    k.zOrder.erase(std::remove_if(k.zOrder.begin(), k.zOrder.end(), [top](Window* w) { return ownedBy(w, top); }),
                   k.zOrder.end());
    k.zOrder.insert(k.zOrder.end(), group.begin(), group.end());
    k.touchScreen();
}

// The callers hold the kernel mutex, so both activation notices are posted and not sent: a window
// procedure run from here could call back into functions that lock it themselves.
void activate(Kernel& k, Window* w) {
    Window* top = topLevelOf(w);
    bringToTop(k, top);
    // A window already in front is still raised above, but gets no second activation message.
    if (k.foreground == top) return;
    // The previous foreground window may be gone by now; the check keeps a message from being
    // posted to it.
    Window* old = k.alive(k.foreground) ? k.foreground : nullptr;
    k.foreground = top;
    // Focus already inside this top-level window stays where it is; otherwise it moves to the
    // top-level window, without focus messages.
    if (!k.alive(k.focus) || topLevelOf(k.focus) != top) k.focus = top;
    if (old) k.post(old, MsgActivate, 0, LParam(top));
    k.post(top, MsgActivate, 1, LParam(old));
}

// Searches from the top of the z-order for a visible window that is not being destroyed. If there
// is none, foreground and focus are both cleared.
void activateTopmost(Kernel& k) {
    for (auto it = k.zOrder.rbegin(); it != k.zOrder.rend(); ++it) {
        if (((*it)->style & StyleVisible) && !(*it)->destroying) {
            activate(k, *it);
            return;
        }
    }
    k.foreground = nullptr;
    k.focus = nullptr;
    k.touchScreen();
}

Window* windowAt(Kernel& k, Point p) {
    // The navigation bar's strip belongs to no window, even where a window's rectangle reaches
    // under it.
    if (p.y < NavBarHeight) return nullptr;
    for (auto it = k.zOrder.rbegin(); it != k.zOrder.rend(); ++it) {
        Window* w = *it;
        if (!(w->style & StyleVisible) || !w->rect.contains(p)) continue;
        // Descend into the topmost shown child under the point, as deep as it goes.
        for (bool found = true; found;) {
            found = false;
            // Later children lie above earlier ones, hence the reverse walk. Each hit becomes the
            // window whose children are searched next, so a child is found only through a parent
            // that holds the point too. The enabled flag is not looked at, so a disabled window
            // can be returned.
            for (auto c = w->children.rbegin(); c != w->children.rend(); ++c) {
                if (((*c)->style & StyleVisible) && screenRectOf(*c).contains(p)) {
                    w = *c;
                    found = true;
                    break;
                }
            }
        }
        return w;
    }
    return nullptr;
}

// Tries the accelerator target, then a local top-level window of the named class, then the
// foreground window. Remote entries are passed over because they stand for a window of another
// running copy.
Window* programWindow(Kernel& k) {
    if (k.alive(k.acceleratorTarget)) return k.acceleratorTarget;
    for (auto& w : k.windows)
        if (!w->isChild() && !w->remote && w->windowClass.name == u"Quorble") return w.get();
    return k.alive(k.foreground) ? k.foreground : nullptr;
}

// Windows are listed in order of creation, so a parent comes up before its children, which draw
// over it on the same surface. The paint flag is left set here; until it is cleared, the same
// window is returned again.
Window* paintCandidate(Kernel& k, const DeviceThread* thread) {
    for (auto& w : k.windows)
        if (w->needsPaint && w->thread == thread && !w->destroying && shownOnScreen(w.get())) return w.get();
    return nullptr;
}

// Detaches a window from the kernel's lists and pointers. The caller holds the kernel mutex and
// has already destroyed the children and owned windows, as destroyWindow does.
void forgetWindow(Kernel& k, Window* w) {
    k.live.erase(w);
    k.zOrder.erase(std::remove(k.zOrder.begin(), k.zOrder.end(), w), k.zOrder.end());
    if (w->isChild()) {
        auto& siblings = w->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), w), siblings.end());
    }
    // ownedBy follows these links, so none may go on pointing at the dead window.
    for (auto& other : k.windows)
        if (other->owner == w) other->owner = nullptr;
    k.timers.erase(std::remove_if(k.timers.begin(), k.timers.end(), [w](const WindowTimer& t) { return t.window == w; }),
                   k.timers.end());
    if (DeviceThread* t = w->thread) {
        t->posted.erase(std::remove_if(t->posted.begin(), t->posted.end(), [w](const Message& m) { return m.window == w; }),
                        t->posted.end());
        // A sender may be waiting for its message to be handled, which can no longer happen.
        // Marking it done before dropping it, with the notification at the end, lets that sender
        // go on.
        for (auto it = t->sent.begin(); it != t->sent.end();) {
            if ((*it)->window == w) {
                (*it)->done = true;
                it = t->sent.erase(it);
            } else {
                ++it;
            }
        }
    }
    if (k.capture == w) k.capture = nullptr;
    if (k.navDoneTarget == w) k.navDoneTarget = nullptr;
    if (k.navStrokeTarget == w) k.navStrokeTarget = nullptr;
    if (k.acceleratorTarget == w) k.acceleratorTarget = nullptr;
    if (k.focus == w) k.focus = nullptr;
    w->surface.reset();  // contexts still out keep their own reference
    // Found by address because the list owns its windows. Ownership moves to the graveyard before
    // the emptied entry is erased; erasing the entry first would free the window at once.
    auto it = std::find_if(k.windows.begin(), k.windows.end(), [w](const auto& p) { return p.get() == w; });
    if (it != k.windows.end()) {
        // Kept a while, so that a handle kept past its window's end does not at once name a new window made in
        // its memory; only a while, or every dialog shown would cost memory for good.
        k.graveyard.push_back(std::move(*it));
        k.windows.erase(it);
        if (k.graveyard.size() > GraveyardSize) k.graveyard.pop_front();
    }
    // Comes after the window has left the z-order, so the search for a successor cannot pick it
    // again.
    if (k.foreground == w) {
        k.foreground = nullptr;
        activateTopmost(k);
    }
    k.sentDone.notify_all();
    k.kick();
}

// The calling device thread's drawing is noted with the current frame count even if the window is
// hidden or gone; the draw serial and the screen change only for a live window that is shown.
void noteDrawing(Kernel& k, Window* window) {
    if (DeviceThread* me = self(); me && me->kernel == &k) {
        me->drew = true;
        me->drawFrame = k.presentedFrames();
    }
    if (k.alive(window) && shownOnScreen(window)) {
        ++k.drawSerial;
        k.touchScreen();
    }
}

}  // namespace core

using core::Kernel;
using core::Lock;

// ---- Classes and windows -------------------------------------------------------------------------

bool registerClass(const WindowClass& windowClass) {
    Kernel* k = core::kernel();
    if (!k || windowClass.name.empty()) return false;
    Lock lock(k->mutex);
    // The first registration of a name wins: a second one returns false and leaves the stored
    // class as it was.
    return k->classes.emplace(windowClass.name, windowClass).second;
}

// Builds and lists the window under the lock, then releases it for MsgCreate, since the window
// procedure may call functions here that lock the mutex themselves. The window belongs to the
// calling thread.
Window* createWindow(std::u16string_view className, std::u16string_view title, std::uint32_t style, std::int32_t x,
                     std::int32_t y, std::int32_t width, std::int32_t height, Window* ownerOrParent, void* param) {
    Kernel* k = core::kernel();
    core::DeviceThread* me = core::self();
    if (!k || !me || me->kernel != k) return nullptr;  // windows belong to device threads
    Window* w = nullptr;
    {
        Lock lock(k->mutex);
        auto cls = k->classes.find(std::u16string(className));
        if (cls == k->classes.end() || k->shuttingDown()) return nullptr;
        if (ownerOrParent && (!k->alive(ownerOrParent) || ownerOrParent->remote)) return nullptr;
        const bool child = (style & StyleChild) != 0;
        if (child && !ownerOrParent) return nullptr;
        auto win = std::make_unique<Window>();
        w = win.get();
        w->kernel = k;
        w->serial = ++k->windowSerial;
        w->windowClass = cls->second;
        w->title = std::u16string(title);
        w->style = style & ~StyleVisible;  // shown once its creation message has been handled
        w->rect = core::makeRect(x, y, width, height);
        w->thread = me;
        // A child joins its parent and draws on the top-level window's surface. Any other window
        // gets a surface and a z-order place of its own, and its owner is raised to top level:
        // naming a button as owner makes the button's main window the owner.
        if (child) {
            w->parent = ownerOrParent;
            ownerOrParent->children.push_back(w);
        } else {
            w->owner = ownerOrParent ? core::topLevelOf(ownerOrParent) : nullptr;
            w->surface = core::makeSurface(*w, nullptr);
            k->zOrder.push_back(w);
        }
        k->live.insert(w);
        k->windows.push_back(std::move(win));
        k->anyWindowCreated = true;
        k->kick();
    }
    // Lives on this stack frame, so the window procedure must take what it needs from it while
    // handling the message.
    CreateInfo info{param};
    // The window procedure refuses the window by answering -1; it is then destroyed and the caller
    // gets null.
    if (core::invokeProc(w, MsgCreate, 0, LParam(&info)) == -1) {
        destroyWindow(w);
        return nullptr;
    }
    if (style & StyleVisible) showWindow(w, true);
    Lock lock(k->mutex);
    // The procedure may have destroyed the window while handling creation or showing, so the
    // pointer is checked once more before it is handed out.
    return k->alive(w) ? w : nullptr;
}

void destroyWindow(Window* window) {
    Kernel* k = core::kernel();
    if (!k) return;
    std::vector<Window*> dependants;
    {
        Lock lock(k->mutex);
        // The destroying flag lets the teardown run once: a second call, even from the window's
        // own MsgDestroy handler, returns here.
        if (!k->alive(window) || window->remote || window->destroying) return;
        window->destroying = true;
        window->style &= ~StyleVisible;
    }
    // The window hears of its end while its children still exist; then they go, and the windows it owns.
    sendMessage(window, MsgDestroy, 0, 0);
    {
        Lock lock(k->mutex);
        // Gathered only after MsgDestroy, whose handler may have removed some of them itself. It
        // must be a copy, because destroying a child takes it out of the parent's list during the
        // loop below.
        dependants = window->children;
        for (auto& w : k->windows)
            if (w->owner == window) dependants.push_back(w.get());
    }
    // Runs without the lock, since each dependant sends its own MsgDestroy. One that has died in
    // the meantime fails the liveness check and is skipped.
    for (Window* d : dependants) destroyWindow(d);
    Lock lock(k->mutex);
    core::forgetWindow(*k, window);
}

bool isWindow(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return false;
    Lock lock(k->mutex);
    return k->alive(window);
}

void setWindowData(Window* window, std::intptr_t data) {
    Kernel* k = core::kernel();
    if (!k) return;
    Lock lock(k->mutex);
    if (k->alive(window)) window->data = data;
}

std::intptr_t getWindowData(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return 0;
    Lock lock(k->mutex);
    return k->alive(window) ? window->data : 0;
}

// Looks among this copy's own windows first, then, if another copy serves the instance, asks that
// one and hands out a remote entry for its window. The lock is not held while waiting for the
// other copy.
Window* findWindow(std::u16string_view className, std::u16string_view title) {
    Kernel* k = core::kernel();
    if (!k) return nullptr;
    std::string socket;
    {
        Lock lock(k->mutex);
        for (auto& w : k->windows)
            if (!w->isChild() && !w->remote && !w->destroying && core::classMatches(*w, className, title)) return w.get();
        if (k->servesInstance || k->instanceSocket.empty()) return nullptr;
        socket = k->instanceSocket;
    }
    // This copy gave way to the one holding the root: it must not run on if that one's window cannot be had.
    if (!core::waitForOtherCopy(socket, core::InstanceRequest::Find, className, title)) core::endAsSecondCopy();
    Lock lock(k->mutex);
    // A repeated search gets the same entry back, so the handle stays equal and the list does not
    // grow. Here an empty name or title matches only an empty one, unlike in the local search.
    for (auto& w : k->windows)
        if (w->remote && w->windowClass.name == className && w->title == title) return w.get();
    auto proxy = std::make_unique<Window>();
    proxy->kernel = k;
    proxy->serial = ++k->windowSerial;
    // A remote entry has no thread, surface or place in the z-order. Functions that need one of
    // these must test this flag first.
    proxy->remote = true;
    proxy->windowClass.name = std::u16string(className);
    proxy->title = std::u16string(title);
    Window* w = proxy.get();
    k->live.insert(w);
    k->windows.push_back(std::move(proxy));
    return w;
}

bool setForegroundWindow(Window* window, bool /*withOwned: owned windows always stay above their owner*/) {
    Kernel* k = core::kernel();
    if (!k) return false;
    std::string socket;
    std::u16string className, title;
    {
        Lock lock(k->mutex);
        if (!k->alive(window) || window->destroying) return false;
        if (!window->remote) {
            core::activate(*k, window);
            return true;
        }
        // Copied out because the window may vanish once the lock is released, and the request to
        // the other copy is made without it.
        socket = k->instanceSocket;
        className = window->windowClass.name;
        title = window->title;
    }
    return core::askOtherCopy(socket, core::InstanceRequest::Raise, className, title) == core::InstanceAnswer::Yes;
}

Window* foregroundWindow() {
    Kernel* k = core::kernel();
    if (!k) return nullptr;
    Lock lock(k->mutex);
    return k->alive(k->foreground) ? k->foreground : nullptr;
}

void showWindow(Window* window, bool visible) {
    Kernel* k = core::kernel();
    if (!k) return;
    Lock lock(k->mutex);
    if (!k->alive(window) || window->remote || window->destroying) return;
    const bool was = (window->style & StyleVisible) != 0;
    if (visible) {
        window->style |= StyleVisible;
        // Only a change from hidden to visible calls for repainting; showing a visible top-level
        // window again merely raises and activates it.
        if (!was) core::invalidateTree(window);
        if (!window->isChild()) core::activate(*k, window);
    } else if (was) {
        window->style &= ~StyleVisible;
        if (window->isChild()) core::invalidateTree(window->parent);  // its pixels linger until the parent repaints
        if (k->foreground == window) core::activateTopmost(*k);
    }
    k->kick();
}

void moveWindow(Window* window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    Kernel* k = core::kernel();
    if (!k) return;
    Lock lock(k->mutex);
    if (!k->alive(window) || window->remote) return;
    const Rect old = window->rect;
    window->rect = core::makeRect(x, y, width, height);
    // A plain move keeps the surface and its pixels; only a changed size needs a new one. Children
    // have none to replace.
    if (!window->isChild() && (old.width() != window->rect.width() || old.height() != window->rect.height())) {
        // Taken while the kernel mutex is already held; code that needs both locks must take them
        // in this order, or two threads can block each other.
        std::lock_guard<std::recursive_mutex> pixels(surfaceLock());
        window->surface = core::makeSurface(*window, window->surface.get());
    }
    // A moved child uncovers part of its parent, so the parent's whole tree is repainted, not just
    // the child.
    core::invalidateTree(window->isChild() ? window->parent : window);
    k->kick();
}

Rect windowRect(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return {};
    Lock lock(k->mutex);
    return k->alive(window) && !window->remote ? core::screenRectOf(window) : Rect{};
}

Rect clientRect(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return {};
    Lock lock(k->mutex);
    if (!k->alive(window) || window->remote) return {};
    const Point s = core::clientSize(window);
    return {0, 0, s.x, s.y};
}

// Adds the client origin, so (0, 0) in a framed window at (100, 50) becomes (101, 51). For a dead
// or remote window the point comes back unchanged, which looks the same as an origin of (0, 0).
Point clientToScreen(const Window* window, Point p) {
    Kernel* k = core::kernel();
    if (!k) return p;
    Lock lock(k->mutex);
    if (!k->alive(window) || window->remote) return p;
    const Point o = core::clientOriginOnScreen(window);
    return {p.x + o.x, p.y + o.y};
}

Point screenToClient(const Window* window, Point p) {
    Kernel* k = core::kernel();
    if (!k) return p;
    Lock lock(k->mutex);
    if (!k->alive(window) || window->remote) return p;
    const Point o = core::clientOriginOnScreen(window);
    return {p.x - o.x, p.y - o.y};
}

// For a top-level window the answer is its owner, which may be null.
Window* parentWindow(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return nullptr;
    Lock lock(k->mutex);
    if (!k->alive(window)) return nullptr;
    return window->isChild() ? window->parent : window->owner;
}

std::u16string windowText(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return {};
    Lock lock(k->mutex);
    return k->alive(window) ? window->title : std::u16string();
}

void setWindowText(Window* window, std::u16string_view text) {
    Kernel* k = core::kernel();
    if (!k) return;
    Lock lock(k->mutex);
    if (k->alive(window) && !window->remote) window->title = std::u16string(text);
    k->touchScreen();
}

std::u16string windowClassName(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return {};
    Lock lock(k->mutex);
    return k->alive(window) ? window->windowClass.name : std::u16string();
}

std::uint32_t windowStyle(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return 0;
    Lock lock(k->mutex);
    return k->alive(window) ? window->style : 0;
}

// Also asks the parents, so it can be false while the visible bit in windowStyle is set.
bool windowVisible(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return false;
    Lock lock(k->mutex);
    return k->alive(window) && !window->remote && core::shownOnScreen(window);
}

void enableWindow(Window* window, bool enabled) {
    Kernel* k = core::kernel();
    if (!k) return;
    Lock lock(k->mutex);
    if (k->alive(window)) window->enabled = enabled;
}

// Tells of the window's own flag only; inside a disabled parent it can still be true, although
// acceptsInput refuses the window.
bool windowEnabled(const Window* window) {
    Kernel* k = core::kernel();
    if (!k) return false;
    Lock lock(k->mutex);
    return k->alive(window) && window->enabled;
}

// Null is allowed and takes the focus away from all windows.
void setFocus(Window* window) {
    Kernel* k = core::kernel();
    if (!k) return;
    Window* old = nullptr;
    {
        Lock lock(k->mutex);
        if (window && (!k->alive(window) || window->remote || window->destroying)) return;
        // Read before the activation below, which may move the focus itself and would hide who
        // really had it.
        old = k->alive(k->focus) ? k->focus : nullptr;
        if (window && core::topLevelOf(window) != k->foreground) core::activate(*k, window);
        // Must follow the activation, which may have put the focus on the top-level window.
        k->focus = window;
        if (old == window) return;
    }
    // Sent after the lock is released, as the handlers may call back in. The loser hears first,
    // and each is told the other window.
    if (old) sendMessage(old, MsgKillFocus, WParam(window), 0);
    if (window) sendMessage(window, MsgSetFocus, WParam(old), 0);
}

Window* focusWindow() {
    Kernel* k = core::kernel();
    if (!k) return nullptr;
    Lock lock(k->mutex);
    // Without a live focus window the foreground window stands in, so null means that neither
    // exists.
    if (k->alive(k->focus)) return k->focus;
    return k->alive(k->foreground) ? k->foreground : nullptr;
}

void invalidateWindow(Window* window) {
    Kernel* k = core::kernel();
    if (!k) return;
    Lock lock(k->mutex);
    if (!k->alive(window) || window->remote) return;
    core::invalidateTree(window);
    k->kick();
}

std::int32_t screenWidth() { return ScreenWidth; }
std::int32_t screenHeight() { return ScreenHeight; }

}  // namespace plat
