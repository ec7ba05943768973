// The soft input panel: a keyboard above the menu bar whose keys type into the focused window.
#include <atomic>
#include <string>

#include "platform/gfx.h"
#include "platform/ui.h"
#include "platform/ui/input_panel_layout.h"
#include "platform/ui/modal.h"
#include "platform/ui/ui_common.h"
#include "platform/ui/window_procs.h"

namespace plat {
namespace ui {
namespace {

// The panel's window and keys belong to the main thread; only its visibility is asked from elsewhere.
struct Panel {
    Window* window = nullptr;
    bool shift = false;
    const PanelKey* pressed = nullptr;
    std::atomic<bool> visible{false};
};
Panel& panel() {
    static Panel p;
    return p;
}

std::u16string labelOf(const PanelKey& key, bool shift) {
    switch (key.kind) {
        case PanelKey::Kind::Char: return std::u16string(1, shift ? key.shifted : key.normal);
        case PanelKey::Kind::Back: return u"\u232B";
        case PanelKey::Kind::Return: return u"\u21B5";
        case PanelKey::Kind::Shift: return u"\u21E7";
        case PanelKey::Kind::Left: return u"\u2190";
        case PanelKey::Kind::Right: return u"\u2192";
        case PanelKey::Kind::Space: break;
    }
    return u"";
}

void paintPanel(Window* window, const Panel& p) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    fillRect(dc, clientRect(window), colours::PanelFace);
    selectFont(dc, shellFont());
    setBkMode(dc, BkMode::Transparent);
    for (const PanelKey& key : panelKeys()) {
        const Rect face{key.box.left + 1, key.box.top + 1, key.box.right - 1, key.box.bottom - 1};
        const bool lit = &key == p.pressed || (key.kind == PanelKey::Kind::Shift && p.shift);
        fillRect(dc, face, lit ? colours::Highlight : colours::KeyFace);
        drawFrame(dc, face, colours::KeyFrame);
        setTextColour(dc, lit ? colours::HighlightText : colours::Text);
        drawText(dc, labelOf(key, p.shift), face, TextCentre | TextVCentre | TextSingleLine);
    }
    endPaint(window, dc);
}

// Keys reach the focused window as the desktop keyboard's do: characters as MsgChar, editing keys as MsgKeyDown.
void press(Panel& p, const PanelKey& key) {
    // The panel never takes the focus, so the focused window is the one being typed into.
    Window* focus = focusWindow();
    Window* target = focus != p.window ? focus : nullptr;
    auto keyDown = [target](std::uint32_t code) {
        if (target) postMessage(target, MsgKeyDown, code, 1);
    };
    switch (key.kind) {
        case PanelKey::Kind::Char:
            if (target) postMessage(target, MsgChar, p.shift ? key.shifted : key.normal, 1);
            p.shift = false;  // one character, as on the handheld
            break;
        case PanelKey::Kind::Space:
            if (target) postMessage(target, MsgChar, u' ', 1);
            break;
        case PanelKey::Kind::Shift: p.shift = !p.shift; break;
        case PanelKey::Kind::Back: keyDown(KeyBack); break;
        case PanelKey::Kind::Return: keyDown(KeyReturn); break;
        case PanelKey::Kind::Left: keyDown(KeyLeft); break;
        case PanelKey::Kind::Right: keyDown(KeyRight); break;
    }
}

}  // namespace

LResult inputPanelWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    Panel& p = panel();
    switch (message) {
        case MsgPaint: paintPanel(window, p); return 0;
        case MsgLButtonDown:
            if (const PanelKey* key = panelKeyAt(unpackPoint(lParam))) {
                p.pressed = key;
                press(p, *key);
                invalidateWindow(window);
            }
            return 0;
        case MsgLButtonUp:
            p.pressed = nullptr;
            invalidateWindow(window);
            return 0;
        case MsgDestroy:
            // It goes with its owner too (a dialog that ends with the panel still up).
            if (p.window == window) {
                p.window = nullptr;
                p.visible = false;
            }
            return 0;
        default: return defWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace ui

void showInputPanel(bool visible) {
    ui::Panel& p = ui::panel();
    if (p.window) {
        Window* old = p.window;
        p.window = nullptr;
        if (isWindow(old)) destroyWindow(old);
    }
    p.pressed = nullptr;
    p.shift = false;
    if (visible) {
        ui::registerClasses();
        // Made anew at every showing, so that it lies above every window already on the screen, and owned by the
        // dialog being run (or the foreground window), so that it stays above that window and takes the stylus.
        Window* owner = ui::innermostModalDialog();
        if (!owner) owner = foregroundWindow();
        const Rect area{0, ui::MenuBarArea.top - InputPanelHeight, InputPanelWidth, ui::MenuBarArea.top};
        p.window = ui::createQuietWindow(ui::InputPanelClass, area, owner, nullptr);
    }
    p.visible = p.window != nullptr;
}

bool inputPanelVisible() { return ui::panel().visible; }

}  // namespace plat
