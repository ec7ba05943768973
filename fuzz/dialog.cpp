// Fuzz harness: a dialog template as a pack holds it, read and laid out in pixels as the dialog window does.
#include <algorithm>

#include "fuzz/harness.h"
#include "platform/data/resource_format.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/ui_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::DialogTemplate dialog;
    if (!plat::resfmt::decodeDialog({data, size}, dialog)) return 0;
    // A font's average character is about half its em wide and a little taller than the em.
    const std::int32_t em = plat::ui::pointsToPixels(dialog.fontPoints);
    const plat::Point avg{std::max(1, em / 2), em + em / 4};
    const plat::Rect client = plat::ui::dialogUnitsToPixels({0, 0, dialog.width, dialog.height}, avg);
    const plat::Rect frame = plat::ui::centredInWorkArea({client.width(), client.height()});
    std::int64_t area = std::int64_t(frame.width()) * frame.height();
    for (const auto& c : dialog.controls) {
        const plat::Rect box = plat::ui::dialogUnitsToPixels({c.x, c.y, c.x + c.w, c.y + c.h}, avg);
        area += std::int64_t(box.width()) * box.height();
    }
    return area == -1 ? 1 : 0;  // keeps the layout from being optimised away
}
