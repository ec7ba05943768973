// The controls of a dialog: static texts, pictures, one-line edit fields and push buttons.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/gfx.h"
#include "platform/resources.h"
#include "platform/ui/edit_line.h"
#include "platform/window.h"

namespace plat::ui {

// What a control keeps. It lives in the control window's user-data word and is deleted with the window.
struct Control {
    Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    ~Control() {
        if (ownsImage) deleteBitmap(image);
    }

    DialogControlTemplate::Kind kind = DialogControlTemplate::Kind::LText;
    std::int32_t id = -1;
    Font* font = nullptr;  // not owned: the dialog's, or one sent with MsgSetFont
    std::u16string text;   // statics and buttons; an edit field keeps its text in `line`
    std::uint32_t textFormat = 0;
    Point position;        // in the dialog's client area
    Bitmap* image = nullptr;
    bool ownsImage = false;  // loaded from the template's "#id"; an image set by message stays its sender's
    EditLine line;
    bool pressed = false;
};

Control* controlOf(const Window* window);
// What every control answers alike: MsgCreate attaches its Control, MsgDestroy frees it, MsgSetFont sets its font.
// True when the message was one of these.
bool commonControlMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// Creates the control as a child of the dialog; `box` is in pixels. Pictures load their bitmap from `module`.
Window* createControl(const DialogControlTemplate& control, Window* dialog, const Rect& box, const Module* module,
                      Font* font);

bool isPushButton(const Control& control);
bool isEdit(const Control& control);
std::u16string controlText(const Control& control);
void setControlText(Window* window, Control& control, std::u16string_view text);

// The colours a control is drawn in, as the dialog procedure chooses them for statics: the brush's colour
// fills the background and the context's text colour draws the text. Falls back to white and black.
Colour askStaticColours(Window* control, Dc* dc);

}  // namespace plat::ui
