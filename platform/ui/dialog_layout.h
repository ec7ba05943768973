// Dialog units to pixels, and where a dialog of a given size sits on the screen.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

namespace plat::ui {

// Dialog units are a quarter of the font's average character width across and an eighth of its line height down.
Rect dialogUnitsToPixels(const Rect& units, Point averageChar);

// A window of that size centred in the work area between the navigation bar and the menu bar (cut to it when bigger).
Rect centredInWorkArea(Point size);

}  // namespace plat::ui
