// Shared pieces of the shell's windows: class registration, the shell font and small drawing helpers.
#include "platform/ui/ui_common.h"

#include <algorithm>
#include <string>

#include "platform/data/resource_format.h"
#include "platform/ui/window_procs.h"

namespace plat::ui {

void registerClasses() {
    // Every device has its own class table, so this runs at each use; a class already there is kept.
    const struct {
        std::u16string_view name;
        WindowProc proc;
    } classes[] = {
        {DialogClass, dialogWindowProc},       {StaticClass, staticWindowProc},
        {PictureClass, pictureWindowProc},     {EditClass, editWindowProc},
        {ButtonClass, buttonWindowProc},       {MenuBarClass, menuBarWindowProc},
        {MenuPopupClass, menuPopupWindowProc}, {TooltipClass, tooltipWindowProc},
        {InputPanelClass, inputPanelWindowProc},
    };
    for (const auto& c : classes) {
        WindowClass wc;
        wc.name = std::u16string(c.name);
        wc.proc = c.proc;
        wc.blackBackground = false;  // every one of these paints all of itself
        registerClass(wc);
    }
}

std::int32_t pointsToPixels(std::int32_t points) {
    if (points <= 0) points = 8;
    // Templates are checked on reading; this keeps a size built in code from overflowing as well.
    points = std::min(points, resfmt::MaxFontPoints);
    return (points * 96 + 36) / 72;
}

Font* shellFont() {
    // Lives as long as the process: every shell window draws with it, up to the last paint.
    static Font* font = createFont({pointsToPixels(8), 400, u"Tahoma"});
    return font;
}

void drawFrame(Dc* dc, const Rect& r, Colour colour) {
    if (r.empty()) return;
    fillRect(dc, {r.left, r.top, r.right, r.top + 1}, colour);
    fillRect(dc, {r.left, r.bottom - 1, r.right, r.bottom}, colour);
    fillRect(dc, {r.left, r.top, r.left + 1, r.bottom}, colour);
    fillRect(dc, {r.right - 1, r.top, r.right, r.bottom}, colour);
}

void fillVerticalGradient(Dc* dc, const Rect& r, Colour top, Colour bottom) {
    const std::int32_t h = r.height();
    if (h <= 0) return;
    auto mix = [h](std::uint8_t a, std::uint8_t b, std::int32_t y) {
        return std::uint8_t((a * (h - 1 - y) + b * y) / std::max(h - 1, 1));
    };
    for (std::int32_t y = 0; y < h; ++y) {
        const Colour c = rgb(mix(redOf(top), redOf(bottom), y), mix(greenOf(top), greenOf(bottom), y),
                             mix(blueOf(top), blueOf(bottom), y));
        fillRect(dc, {r.left, r.top + y, r.right, r.top + y + 1}, c);
    }
}

void drawBitmap(Dc* dc, const Bitmap* bitmap, std::int32_t x, std::int32_t y) {
    BitmapInfo info;
    if (!bitmap || !describeBitmap(bitmap, info)) return;
    Dc* source = createMemoryDc(dc);
    if (!source) return;
    // Selecting only lends the bitmap to the context; the caller keeps it.
    Bitmap* previous = selectBitmap(source, const_cast<Bitmap*>(bitmap));
    bitBlt(dc, x, y, info.width, info.height, source, 0, 0);
    selectBitmap(source, previous);
    deleteDc(source);
}

ClipTo::ClipTo(Dc* dc, const Rect& r) : dc_(dc), saved_(dc ? dc->clip : Rect{}) {
    if (dc_) dc_->clip = intersectRect(dc_->clip, r.offset(dc_->origin.x, dc_->origin.y));
}

ClipTo::~ClipTo() {
    if (dc_) dc_->clip = saved_;
}

Window* createQuietWindow(std::u16string_view className, const Rect& screen, Window* owner, void* param) {
    Window* foreground = foregroundWindow();
    Window* focus = focusWindow();
    Window* window = createWindow(className, u"", StylePopup | StyleVisible, screen.left, screen.top, screen.width(),
                                  screen.height(), owner, param);
    // Showing a window makes it the foreground window; give that back. Owned windows stay above their owner.
    if (window && foreground && foreground != window && isWindow(foreground)) {
        setForegroundWindow(foreground);
        if (focus && isWindow(focus)) setFocus(focus);
    }
    return window;
}

bool isStylusMessage(std::uint32_t message) {
    return message == MsgLButtonDown || message == MsgLButtonUp || message == MsgMouseMove;
}

bool isInputMessage(std::uint32_t message) {
    return isStylusMessage(message) || message == MsgKeyDown || message == MsgKeyUp || message == MsgChar;
}

Point stylusScreenPoint(const Message& message) {
    return clientToScreen(message.window, unpackPoint(message.lParam));
}

}  // namespace plat::ui
