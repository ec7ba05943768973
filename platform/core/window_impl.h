// What a window handle points to, and the geometry every part of the window system shares.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/geometry.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace plat::core {
class Kernel;
struct DeviceThread;

// The frame style bits of a top-level window (caption includes the dialog frame and the border bits).
constexpr std::uint32_t FrameStyles = 0x00C00000;
}  // namespace plat::core

namespace plat {

struct Window {
    core::Kernel* kernel = nullptr;
    std::uint64_t serial = 0;
    WindowClass windowClass;
    std::u16string title;
    std::uint32_t style = 0;
    Rect rect;  // top-level: screen coordinates; child: the parent's client coordinates
    Window* parent = nullptr;  // child windows
    Window* owner = nullptr;   // top-level windows
    std::vector<Window*> children;  // creation order, the last on top
    std::intptr_t data = 0;
    core::DeviceThread* thread = nullptr;
    std::shared_ptr<Bitmap> surface;  // top-level windows; children draw into their top-level ancestor's
    bool needsPaint = false;
    bool enabled = true;
    bool destroying = false;
    bool remote = false;  // stands for a window of another copy of the program
    bool isChild() const { return (style & StyleChild) != 0 && parent != nullptr; }
};

}  // namespace plat

namespace plat::core {

// All of these expect the kernel lock to be held and a live window.
Window* topLevelOf(Window* window);
std::int32_t frameInset(const Window* window);
Rect screenRectOf(const Window* window);
Point clientOriginOnScreen(const Window* window);
Point clientSize(const Window* window);
bool shownOnScreen(const Window* window);  // it and all its ancestors are visible
bool acceptsInput(const Window* window);   // it and all its ancestors are enabled
// Where the window's client area lies on its top-level window's surface, cut by every ancestor's client area.
Rect clientClipOnSurface(const Window* window, Point& origin);

}  // namespace plat::core
