// The navigation bar's Done button, for the dialog service: a tap on it sends command 1 to the dialog. And the
// strokes that begin on the bar, for the menu service.
#pragma once

namespace plat {

struct Window;

// Shows the "ok" button on the right of the navigation bar; a tap on it posts MsgCommand with wParam 1 to
// `window`. Null hides it; so does the window's destruction.
void setNavBarDoneTarget(Window* window);

// While set, a stroke that begins on the navigation bar goes to `window` like any stroke (its positions in the
// window's client coordinates, so above it) and the bar's Done button ignores it: an open menu takes it as a tap
// outside itself. Null gives the bar its strokes back; so does the window's destruction.
void setNavBarStrokeTarget(Window* window);

}  // namespace plat
