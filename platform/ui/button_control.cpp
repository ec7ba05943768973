// Push buttons: a tap (down and up on the button) sends MsgCommand with the button's id to the dialog.
#include "platform/gfx.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_common.h"
#include "platform/ui/window_procs.h"

namespace plat::ui {
namespace {

void paintButton(Window* window, const Control& control) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    const Rect box = clientRect(window);
    fillRect(dc, box, control.pressed ? colours::ButtonPressed : colours::ButtonFace);
    drawFrame(dc, box, colours::Black);
    // The default button, the one Return presses, has a double frame.
    if (control.kind == DialogControlTemplate::Kind::DefButton) {
        drawFrame(dc, {box.left + 1, box.top + 1, box.right - 1, box.bottom - 1}, colours::Black);
    }
    selectFont(dc, control.font);
    setTextColour(dc, control.pressed ? colours::White : colours::Text);
    setBkMode(dc, BkMode::Transparent);
    drawText(dc, control.text, box, TextCentre | TextVCentre | TextSingleLine);
    endPaint(window, dc);
}

void setPressed(Window* window, Control& control, bool pressed) {
    if (control.pressed == pressed) return;
    control.pressed = pressed;
    invalidateWindow(window);
}

}  // namespace

LResult buttonWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (commonControlMessage(window, message, wParam, lParam)) return 0;
    Control* control = controlOf(window);
    if (!control) return defWindowProc(window, message, wParam, lParam);
    switch (message) {
        case MsgPaint: paintButton(window, *control); return 0;
        case MsgLButtonDown: setPressed(window, *control, true); return 0;
        case MsgMouseMove:
            if (control->pressed) setPressed(window, *control, clientRect(window).contains(unpackPoint(lParam)));
            return 0;
        case MsgLButtonUp:
            if (control->pressed) {
                setPressed(window, *control, false);
                if (clientRect(window).contains(unpackPoint(lParam))) {
                    // The dialog may end and destroy this button while handling the command: touch nothing after.
                    sendMessage(parentWindow(window), MsgCommand, WParam(std::uint16_t(control->id)), LParam(window));
                }
            }
            return 0;
        default: return defWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace plat::ui
