// Window drawing contexts and painting: contexts clipped to a window's client area on its backing surface.
#include <memory>

#include "platform/core/kernel.h"
#include "platform/core/window_ops.h"
#include "platform/gfx.h"
#include "platform/window.h"

#if __has_include("platform/gfx/dc_internal.h")
#include "platform/gfx/dc_internal.h"
#define QUORBLE_HAVE_FREE_SCREEN_DC 1
#endif

namespace plat {
namespace {

// A window context holds on to the surface it draws on, so a window destroyed meanwhile never leaves it dangling.
struct WindowDc : Dc {
    std::shared_ptr<Bitmap> keep;
};

Dc* makeWindowDc(core::Kernel& k, Window* w) {
    if (!k.alive(w) || w->remote) return nullptr;
    Window* top = core::topLevelOf(w);
    if (!top->surface) return nullptr;
    auto* dc = new WindowDc;
    dc->kind = DcKind::Window;
    dc->keep = top->surface;
    dc->surface = dc->keep.get();
    dc->window = w;
    Point origin;
    dc->clip = core::clientClipOnSurface(w, origin);
    dc->origin = origin;
    k.windowDcs.insert(dc);
    core::noteDrawing(k, w);
    return dc;
}

}  // namespace

void core::dropWindowDcs(core::Kernel& k) {
    for (Dc* dc : k.windowDcs) delete static_cast<WindowDc*>(dc);
    k.windowDcs.clear();
}

Dc* getWindowDc(Window* window) {
    core::Kernel* k = core::kernel();
    if (!k) return nullptr;
    core::Lock lock(k->mutex);
    return makeWindowDc(*k, window);
}

void releaseDc(Window*, Dc* dc) {
    if (!dc) return;
    if (dc->kind == DcKind::Screen) {
#ifdef QUORBLE_HAVE_FREE_SCREEN_DC
        freeScreenDc(dc);
#else
        deleteDc(dc);
#endif
        return;
    }
    if (dc->kind != DcKind::Window) return;
    core::Kernel* k = core::kernel();
    if (!k) return;
    core::Lock lock(k->mutex);
    if (k->windowDcs.erase(dc) == 0) return;
    core::noteDrawing(*k, dc->window);  // what it drew must reach a frame before a 0-ms pause returns
    delete static_cast<WindowDc*>(dc);
}

Dc* beginPaint(Window* window) {
    core::Kernel* k = core::kernel();
    if (!k) return nullptr;
    core::Lock lock(k->mutex);
    if (!k->alive(window)) return nullptr;
    window->needsPaint = false;
    return makeWindowDc(*k, window);
}

void endPaint(Window* window, Dc* dc) { releaseDc(window, dc); }

}  // namespace plat
