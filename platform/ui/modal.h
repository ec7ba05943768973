// What a running modal dialog means for the rest of the screen.
#pragma once

#include "platform/window.h"

namespace plat::ui {

// True while a modal dialog runs over the window's owner chain: neither the stylus nor keys reach it.
bool inputBlockedByModal(const Window* target);
// The dialog whose loop runs innermost; null when none runs.
Window* innermostModalDialog();

}  // namespace plat::ui
