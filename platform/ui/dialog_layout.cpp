// Dialog geometry: dialog units scaled by the dialog font, and the centred frame in the work area.
#include "platform/ui/dialog_layout.h"

#include <algorithm>

#include "platform/ui/ui_common.h"

namespace plat::ui {
namespace {

// A pack's template may hold any numbers; nothing real lies this far off the 240 x 320 screen.
constexpr std::int32_t UnitLimit = 10000;

std::int32_t across(std::int32_t units, Point avg) {
    return std::int32_t(std::int64_t(std::clamp(units, -UnitLimit, UnitLimit)) * avg.x / 4);
}
std::int32_t down(std::int32_t units, Point avg) {
    return std::int32_t(std::int64_t(std::clamp(units, -UnitLimit, UnitLimit)) * avg.y / 8);
}

}  // namespace

Rect dialogUnitsToPixels(const Rect& units, Point averageChar) {
    return {across(units.left, averageChar), down(units.top, averageChar), across(units.right, averageChar),
            down(units.bottom, averageChar)};
}

Rect centredInWorkArea(Point size) {
    const std::int32_t width = std::clamp(size.x, 1, WorkArea.width());
    const std::int32_t height = std::clamp(size.y, 1, WorkArea.height());
    const std::int32_t left = WorkArea.left + (WorkArea.width() - width) / 2;
    const std::int32_t top = WorkArea.top + (WorkArea.height() - height) / 2;
    return {left, top, left + width, top + height};
}

}  // namespace plat::ui
