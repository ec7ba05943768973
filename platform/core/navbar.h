// The navigation bar's Done button, for the dialog service: a tap on it sends command 1 to the dialog.
#pragma once

namespace plat {

struct Window;

// Shows the "ok" button on the right of the navigation bar; a tap on it posts MsgCommand with wParam 1 to
// `window`. Null hides it; so does the window's destruction.
void setNavBarDoneTarget(Window* window);

}  // namespace plat
