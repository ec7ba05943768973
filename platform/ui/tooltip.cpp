// The tooltip window: pale yellow, framed, one line of the shell font.
#include "platform/ui/tooltip.h"

#include <algorithm>
#include <string>

#include "platform/gfx.h"
#include "platform/ui/ui_common.h"
#include "platform/ui/window_procs.h"

namespace plat::ui {
namespace {

// Shows one tooltip at a time by measuring its text, placing a window above the anchor and
// painting it when asked. The window, its owner and the text live in a single shared record, which
// the window procedure reads while painting. The text must therefore be stored before the window
// is created, and showing a new tooltip first takes down the old one.
constexpr std::int32_t Padding = 4;

// Main thread only, like every window of the shell.
struct Tooltip {
    Window* window = nullptr;
    // Serves to tell owners apart; it is compared, never followed.
    const Window* owner = nullptr;
    std::u16string text;
};
Tooltip& tooltip() {
    static Tooltip t;
    return t;
}

}  // namespace

void showTooltip(Window* owner, std::u16string_view text, const Rect& anchor) {
    // Comes before the empty check, so showing an empty text just hides the current tooltip.
    hideTooltip();
    if (text.empty()) return;
    registerClasses();
    Tooltip& t = tooltip();
    t.owner = owner;
    t.text = text;
    const Point size = measureText(shellFont(), text);
    // The cap keeps ScreenWidth - width from going below 0, as std::clamp needs its upper bound no
    // lower than its lower one.
    const std::int32_t width = std::min(size.x + 2 * Padding, ScreenWidth);
    const std::int32_t height = size.y + 2 * Padding - 2;
    const std::int32_t left = std::clamp(anchor.left, 0, ScreenWidth - width);
    // Leaves a gap of 2 pixels: with text 13 high the height is 19, so an anchor top of 300 gives
    // 279. Near the upper edge it stops at 0 and may cover the anchor.
    const std::int32_t top = std::max(anchor.top - height - 2, 0);
    // Made anew each time, so that it lies above everything else on the screen.
    t.window = createQuietWindow(TooltipClass, {left, top, left + width, top + height}, owner, nullptr);
}

void hideTooltip(const Window* owner) {
    Tooltip& t = tooltip();
    if (!t.window || (owner && owner != t.owner)) return;
    Window* window = t.window;
    // The record is cleared before the window is destroyed, so a call to hideTooltip during
    // destruction finds nothing left to do.
    t.window = nullptr;
    t.owner = nullptr;
    if (isWindow(window)) destroyWindow(window);
}

bool tooltipShownFor(const Window* owner) {
    const Tooltip& t = tooltip();
    return t.window && t.owner == owner;
}

LResult tooltipWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message != MsgPaint) return defWindowProc(window, message, wParam, lParam);
    Dc* dc = beginPaint(window);
    if (!dc) return 0;
    const Rect box = clientRect(window);
    fillRect(dc, box, colours::TooltipFace);
    drawFrame(dc, box, colours::Frame);
    selectFont(dc, shellFont());
    setTextColour(dc, colours::Text);
    setBkMode(dc, BkMode::Transparent);
    drawText(dc, tooltip().text, box, TextCentre | TextVCentre | TextSingleLine);
    endPaint(window, dc);
    return 0;
}

}  // namespace plat::ui
