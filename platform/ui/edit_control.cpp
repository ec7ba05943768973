// The one-line edit field: typed characters, editing keys, a caret, and horizontal scrolling.
#include <string_view>

#include "platform/gfx.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_common.h"
#include "platform/ui/window_procs.h"

namespace plat::ui {
namespace {

// Paints a one-line edit field and turns its window messages into calls on the control's EditLine,
// which holds the text, caret and scroll. The window procedure lets the common control handler go
// first, then changes the line and invalidates the window, so drawing happens only in the paint
// message. Painting also settles the scroll, and a later tap is resolved against that scroll.
constexpr std::int32_t Margin = 3;  // between the frame and the text

EditLine::Measure measureWith(const Font* font) {
    return [font](std::u16string_view text) { return measureText(font, text).x; };
}

Rect textArea(Window* window) {
    const Rect box = clientRect(window);
    return {box.left + Margin, box.top + 1, box.right - Margin, box.bottom - 1};
}

void paintEdit(Window* window, Control& control) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    const Rect box = clientRect(window);
    const Rect area = textArea(window);
    fillRect(dc, box, colours::White);
    drawFrame(dc, box, colours::Frame);
    // This must run before scroll() is read below: it may move the scroll, and the caret's x it
    // returns already has the new scroll taken off.
    const std::int32_t caretX = control.line.keepCaretVisible(area.width(), measureWith(control.font));
    const std::int32_t lineHeight = measureText(control.font, u"Ag").y;
    const std::int32_t top = area.top + (area.height() - lineHeight) / 2;
    {
        ClipTo clip(dc, area);
        selectFont(dc, control.font);
        setTextColour(dc, colours::Black);
        setBkMode(dc, BkMode::Transparent);
        const std::int32_t left = area.left - control.line.scroll();
        drawText(dc, control.line.text(), {left, top, left + 0x40000, top + lineHeight}, TextSingleLine | TextNoClip);
        // The caret shows only with the focus, which is why both focus messages below repaint the
        // window.
        if (focusWindow() == window) {
            fillRect(dc, {area.left + caretX, top, area.left + caretX + 1, top + lineHeight}, colours::Black);
        }
    }
    endPaint(window, dc);
}

}  // namespace

LResult editWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (commonControlMessage(window, message, wParam, lParam)) return 0;
    Control* control = controlOf(window);
    if (!control) return defWindowProc(window, message, wParam, lParam);
    switch (message) {
        case MsgPaint: paintEdit(window, *control); return 0;
        case MsgChar:
            // The range test comes before the cast, which would otherwise cut 0x10041 down to 0x41
            // and type an A.
            if (wParam <= 0xFFFF && control->line.type(char16_t(wParam))) invalidateWindow(window);
            return 0;
        case MsgKeyDown:
            if (control->line.key(std::uint32_t(wParam))) invalidateWindow(window);
            return 0;
        case MsgLButtonDown:
            setFocus(window);
            // positionAt counts from the text's left edge, so the margin comes off first: a tap at
            // x = 3 becomes 0 and, unscrolled, puts the caret before the first character.
            control->line.setCaret(control->line.positionAt(unpackPoint(lParam).x - Margin, measureWith(control->font)));
            invalidateWindow(window);
            return 0;
        case MsgSetFocus:
        case MsgKillFocus: invalidateWindow(window); return 0;
        default: return defWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace plat::ui
