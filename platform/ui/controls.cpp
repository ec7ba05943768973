// Creating dialog controls from their template entries, and what every control kind shares.
#include "platform/ui/controls.h"

#include <memory>
#include <string>

#include "platform/gfx.h"
#include "platform/ui.h"
#include "platform/ui/ui_common.h"

namespace plat::ui {
namespace {

std::u16string_view classFor(DialogControlTemplate::Kind kind) {
    using K = DialogControlTemplate::Kind;
    // The two text kinds break out to the shared return, so a kind without a case of its own also
    // becomes a static control.
    switch (kind) {
        case K::Edit: return EditClass;
        case K::Button:
        case K::DefButton: return ButtonClass;
        case K::Picture: return PictureClass;
        case K::LText:
        case K::CText: break;
    }
    return StaticClass;
}

// "#180" names bitmap 180; anything else names none.
std::uint32_t pictureId(std::u16string_view text) {
    // Six characters leave at most five digits after the '#', so the number stays at or below
    // 99999 and cannot overflow.
    if (text.size() < 2 || text.size() > 6 || text[0] != u'#') return 0;
    std::uint32_t id = 0;
    for (char16_t c : text.substr(1)) {
        if (c < u'0' || c > u'9') return 0;
        // For "#180" the id grows 1, 18, 180. A result of 0, as from "#0", reads as no picture to
        // the caller.
        id = id * 10 + std::uint32_t(c - u'0');
    }
    return id;
}

std::uint32_t alignmentOf(const DialogControlTemplate& t) {
    // The style's low bits say centred (1) or right (2), as the kind CTEXT does.
    if (t.kind == DialogControlTemplate::Kind::CText || (t.style & 0x3) == 0x1) return TextCentre;
    // Low bits of 3 match neither test and fall through to left alignment.
    if ((t.style & 0x3) == 0x2) return TextRight;
    return TextLeft;
}

}  // namespace

Control* controlOf(const Window* window) { return reinterpret_cast<Control*>(getWindowData(window)); }

bool commonControlMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == MsgCreate) {
        // The window takes the Control over; from here on its destruction deletes it.
        const auto* info = reinterpret_cast<const CreateInfo*>(lParam);
        auto* handed = info ? static_cast<std::unique_ptr<Control>*>(info->param) : nullptr;
        // The parameter is the address of createControl's unique_ptr. Releasing it here leaves
        // that pointer empty, so the Control has one owner and is not deleted twice.
        setWindowData(window, reinterpret_cast<std::intptr_t>(handed ? handed->release() : nullptr));
    } else if (message == MsgDestroy) {
        Control* control = controlOf(window);
        // Cleared before the delete, so that controlOf gives null for a later message instead of a
        // dangling pointer.
        setWindowData(window, 0);
        delete control;
    } else if (message == MsgSetFont) {
        // The font being replaced is not deleted, because a Control only borrows its font.
        if (Control* control = controlOf(window)) control->font = reinterpret_cast<Font*>(wParam);
        invalidateWindow(window);
    } else {
        return false;
    }
    return true;
}

Window* createControl(const DialogControlTemplate& t, Window* dialog, const Rect& box, const Module* module,
                      Font* font) {
    auto control = std::make_unique<Control>();
    control->kind = t.kind;
    control->id = t.id;
    control->font = font;
    control->position = {box.left, box.top};
    control->textFormat = alignmentOf(t) | TextWordBreak;
    Rect placed = box;
    if (t.kind == DialogControlTemplate::Kind::Picture) {
        if (const std::uint32_t id = pictureId(t.text)) {
            control->image = loadBitmap(module, id);
            // Only a bitmap that loaded is marked as owned, and the Control's destructor then
            // deletes it.
            control->ownsImage = control->image != nullptr;
        }
        // A picture control takes the size of its picture.
        BitmapInfo info;
        // With a box starting at x 10 and a picture 50 wide, right becomes 60. Without a readable
        // bitmap the template's size stands.
        if (control->image && describeBitmap(control->image, info)) {
            placed.right = placed.left + info.width;
            placed.bottom = placed.top + info.height;
        }
    } else if (t.kind == DialogControlTemplate::Kind::Edit) {
        control->line.setText(t.text);
    } else {
        control->text = t.text;
    }
    // The popup bit is stripped from the template's style, since the control must be a child of
    // the dialog.
    const std::uint32_t style = StyleChild | StyleVisible | (t.style & ~(StylePopup | StyleChild));
    // Passes the pointer's address, not the Control. If no MsgCreate takes it over, the unique_ptr
    // still frees it on return.
    return createWindow(classFor(t.kind), t.text, style, placed.left, placed.top, placed.width(), placed.height(),
                        dialog, &control);
}

bool isPushButton(const Control& control) {
    return control.kind == DialogControlTemplate::Kind::Button || control.kind == DialogControlTemplate::Kind::DefButton;
}

bool isEdit(const Control& control) { return control.kind == DialogControlTemplate::Kind::Edit; }

std::u16string controlText(const Control& control) { return isEdit(control) ? control.line.text() : control.text; }

void setControlText(Window* window, Control& control, std::u16string_view text) {
    if (isEdit(control)) {
        control.line.setText(text);
    } else {
        control.text = text;
    }
    // The window holds its own text beside the Control's, so both are updated together.
    setWindowText(window, text);
    invalidateWindow(window);
}

Colour askStaticColours(Window* control, Dc* dc) {
    Window* dialog = parentWindow(control);
    const LResult brush = dialog ? sendMessage(dialog, MsgCtlColorStatic, WParam(dc), LParam(control)) : 0;
    Colour background = colours::White;
    if (!brushColour(brush, background)) {
        background = colours::White;
        // The procedure may have set a text colour and still returned 0, so black is restored to
        // stay readable on white. A black brush is 1, which passes as colour 0 and skips this.
        setTextColour(dc, colours::Black);
    }
    return background;
}

}  // namespace plat::ui
