// Static texts and pictures: drawn in the colours the dialog procedure chooses.
#include "platform/gfx.h"
#include "platform/ui/controls.h"
#include "platform/ui/ui_common.h"
#include "platform/ui/window_procs.h"

namespace plat::ui {
namespace {

// Paints text and picture controls and lets a picture's bitmap be replaced by message. Both window
// procedures offer each message to the shared control handler first, then deal with painting
// themselves and pass the rest to the default procedure. Painting and image changes work on the
// Control attached to the window, whose ownsImage flag decides who must free the bitmap.
enum : WParam { ImageTypeBitmap = 0 };

void paintStatic(Window* window, const Control& control) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    const Rect box = clientRect(window);
    const Colour background = askStaticColours(window, dc);
    fillRect(dc, box, background);
    selectFont(dc, control.font);
    // The box is already filled, so the text is drawn without a background of its own over that
    // colour.
    setBkMode(dc, BkMode::Transparent);
    drawText(dc, control.text, box, control.textFormat);
    endPaint(window, dc);
}

void paintPicture(Window* window, const Control& control) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    fillRect(dc, clientRect(window), askStaticColours(window, dc));
    drawBitmap(dc, control.image, 0, 0);
    endPaint(window, dc);
}

// Gives the picture control a new bitmap and its size; returns the sender's previous bitmap, if it was one.
LResult setImage(Window* window, Control& control, Bitmap* image) {
    // A bitmap the control owns is deleted here and null is returned, since the sender must not
    // get a dead handle. One that was lent goes back to the sender, who can then free it.
    Bitmap* previous = control.ownsImage ? nullptr : control.image;
    if (control.ownsImage) deleteBitmap(control.image);
    control.image = image;
    // The new bitmap stays the sender's, so a later replacement hands it back instead of deleting
    // it.
    control.ownsImage = false;
    BitmapInfo info;
    // With a null image, or one that can't be described, the control keeps its present size.
    if (image && describeBitmap(image, info)) {
        moveWindow(window, control.position.x, control.position.y, info.width, info.height);
    }
    // Needed even without a move: after a null image the old picture has to be cleared.
    invalidateWindow(window);
    return LResult(previous);
}

}  // namespace

LResult staticWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (commonControlMessage(window, message, wParam, lParam)) return 0;
    Control* control = controlOf(window);
    // Without an attached Control there is nothing to draw from, so even a paint message goes to
    // the default procedure.
    if (message == MsgPaint && control) {
        paintStatic(window, *control);
        return 0;
    }
    return defWindowProc(window, message, wParam, lParam);
}

LResult pictureWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (commonControlMessage(window, message, wParam, lParam)) return 0;
    Control* control = controlOf(window);
    if (message == MsgPaint && control) {
        paintPicture(window, *control);
        return 0;
    }
    if (message == MsgStaticSetImage) {
        if (!control || wParam != ImageTypeBitmap) return 0;
        return setImage(window, *control, reinterpret_cast<Bitmap*>(lParam));
    }
    return defWindowProc(window, message, wParam, lParam);
}

}  // namespace plat::ui
