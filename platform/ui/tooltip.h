// The one tooltip: a small note above a menu-bar button, shown on a long press or while the pointer rests on it.
#pragma once

#include <string_view>

#include "platform/window.h"

namespace plat::ui {

// Shows `text` just above `anchor` (screen coordinates), on behalf of `owner`.
void showTooltip(Window* owner, std::u16string_view text, const Rect& anchor);
// Hides the tooltip if `owner` showed it (any owner when null).
void hideTooltip(const Window* owner = nullptr);
bool tooltipShownFor(const Window* owner);

}  // namespace plat::ui
