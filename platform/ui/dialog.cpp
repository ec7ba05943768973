// Modal dialogs: built from a template, run by their own message loop, answered by the caller's procedure.
#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/navbar.h"
#include "platform/gfx.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/modal.h"
#include "platform/ui/ui_common.h"
#include "platform/ui/window_procs.h"

namespace plat {
namespace ui {
namespace {

enum : std::uint32_t { MsgNull = 0 };
enum : std::int32_t { CommandOk = 1, CommandCancel = 2 };

struct DialogState {
    Window* window = nullptr;  // null once the window is gone
    Window* owner = nullptr;
    DialogProc proc = nullptr;
    Font* font = nullptr;
    std::vector<std::pair<std::int32_t, Window*>> controls;
    bool ended = false;
    std::intptr_t result = 0;
    bool doneButton = false;
};

// The dialog procedure keeps its own data in the window's user-data word, so the layer keeps its own here.
struct Dialogs {
    std::mutex mutex;
    std::map<const Window*, DialogState*> byWindow;
    std::vector<DialogState*> modal;  // innermost last
};
Dialogs& dialogs() {
    static Dialogs d;
    return d;
}

DialogState* findDialog(const Window* window) {
    Dialogs& d = dialogs();
    std::lock_guard lock(d.mutex);
    const auto it = d.byWindow.find(window);
    return it == d.byWindow.end() ? nullptr : it->second;
}

void forgetDialog(DialogState& state) {
    Dialogs& d = dialogs();
    std::lock_guard lock(d.mutex);
    if (state.window) d.byWindow.erase(state.window);
    std::erase(d.modal, &state);
    state.window = nullptr;
}

// True when `window` is `ancestor` or lies inside it (child windows and windows it owns).
bool within(const Window* window, const Window* ancestor) {
    for (const Window* w = window; w; w = parentWindow(w)) {
        if (w == ancestor) return true;
    }
    return false;
}

Window* controlWindow(const DialogState& state, std::int32_t id) {
    for (const auto& [controlId, window] : state.controls) {
        if (controlId == id && isWindow(window)) return window;
    }
    return nullptr;
}

void paintDialog(Window* window) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    const Rect box = clientRect(window);
    Colour background = colours::White;
    if (!brushColour(sendMessage(window, MsgCtlColorDlg, WParam(dc), LParam(window)), background)) {
        background = colours::White;
    }
    fillRect(dc, box, background);
    endPaint(window, dc);
}

// Return presses the focused push button or else the default one; Escape cancels.
bool handleDialogKey(DialogState& state, const Message& message) {
    if (message.wParam == KeyEscape) {
        sendMessage(state.window, MsgCommand, CommandCancel, 0);
        return true;
    }
    if (message.wParam != KeyReturn) return false;
    std::int32_t command = CommandOk;
    Window* button = nullptr;
    Window* focus = focusWindow();
    for (const auto& [id, window] : state.controls) {
        const Control* control = isWindow(window) ? controlOf(window) : nullptr;
        if (!control || !isPushButton(*control)) continue;
        if (window == focus) {
            command = id;
            button = window;
            break;
        }
        if (control->kind == DialogControlTemplate::Kind::DefButton && !button) {
            command = id;
            button = window;
        }
    }
    sendMessage(state.window, MsgCommand, WParam(std::uint16_t(command)), LParam(button));
    return true;
}

void runModalLoop(DialogState& state) {
    while (!state.ended && state.window) {
        Message message;
        if (!getMessage(message)) {
            // The program is quitting: leave the dialog and let the outer loop see the quit too.
            postQuitMessage(int(message.wParam));
            break;
        }
        if (isInputMessage(message.message) && inputBlockedByModal(message.window)) continue;
        if (message.message == MsgKeyDown && state.window && within(message.window, state.window) &&
            handleDialogKey(state, message)) {
            continue;
        }
        translateMessage(message);
        dispatchMessage(message);
    }
}

void focusFirstEdit(DialogState& state) {
    for (const auto& [id, window] : state.controls) {
        const Control* control = isWindow(window) ? controlOf(window) : nullptr;
        if (control && isEdit(*control)) {
            setFocus(window);
            return;
        }
    }
    // Without a field to type in, the dialog itself takes the keys, so that Return and Escape reach it.
    setFocus(state.window);
}

}  // namespace

bool inputBlockedByModal(const Window* target) {
    Dialogs& d = dialogs();
    std::vector<DialogState*> modal;
    {
        std::lock_guard lock(d.mutex);
        modal = d.modal;
    }
    for (const DialogState* state : modal) {
        // A child's parent, a top-level window's owner: everything the owner holds or owns is out of reach.
        for (const Window* w = target; w; w = parentWindow(w)) {
            if (w == state->window) break;
            if (w == state->owner) return true;
        }
    }
    return false;
}

Window* innermostModalDialog() {
    Dialogs& d = dialogs();
    std::lock_guard lock(d.mutex);
    return d.modal.empty() ? nullptr : d.modal.back()->window;
}

LResult dialogWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == MsgCreate) {
        const auto* info = reinterpret_cast<const CreateInfo*>(lParam);
        auto* state = info ? static_cast<DialogState*>(info->param) : nullptr;
        if (state) {
            state->window = window;
            Dialogs& d = dialogs();
            std::lock_guard lock(d.mutex);
            d.byWindow[window] = state;
        }
        return 0;
    }
    DialogState* state = findDialog(window);
    if (!state) return defWindowProc(window, message, wParam, lParam);
    const LResult answer = state->proc ? state->proc(window, message, wParam, lParam) : 0;
    switch (message) {
        case MsgCtlColorDlg:
        case MsgCtlColorStatic:
        case MsgInitDialog:
        case MsgCommand: return answer;
        case MsgPaint:
            if (!answer) paintDialog(window);
            return 0;
        case MsgClose:
            // The close box counts as Cancel unless the procedure handles it.
            if (!answer) sendMessage(window, MsgCommand, CommandCancel, 0);
            return 0;
        case MsgDestroy:
            state->ended = true;
            forgetDialog(*state);
            return 0;
        default: return answer ? answer : defWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace ui

std::intptr_t dialogBox(const Module* module, std::uint32_t id, Window* parent, DialogProc proc, LParam param) {
    DialogTemplate layout;
    if (!loadDialogTemplate(module, id, layout)) return -1;
    ui::registerClasses();

    ui::DialogState state;
    state.owner = parent;
    state.proc = proc;
    // A template's point size is the em of its font, not the cell height: a negative height asks for the em,
    // which gives the dialog units the proportions the templates were laid out in.
    state.font = createFont({-ui::pointsToPixels(layout.fontPoints), 400, layout.fontFace});
    const Point avg = averageCharSize(state.font);
    const Rect client = ui::dialogUnitsToPixels({0, 0, layout.width, layout.height}, avg);
    Window* previousFocus = focusWindow();

    const std::uint32_t style = (layout.style | StylePopup) & ~(StyleChild | StyleVisible);
    const Rect first = ui::centredInWorkArea({client.width(), client.height()});
    Window* window = createWindow(ui::DialogClass, layout.caption, style, first.left, first.top, first.width(),
                                  first.height(), parent, &state);
    if (!window) {
        deleteFont(state.font);
        return -1;
    }
    // The template gives the client area; a framed window needs its frame around that.
    const Rect inner = clientRect(window);
    const Point frameSize{first.width() - inner.width(), first.height() - inner.height()};
    if (frameSize.x > 0 || frameSize.y > 0) {
        const Rect outer = ui::centredInWorkArea({client.width() + frameSize.x, client.height() + frameSize.y});
        moveWindow(window, outer.left, outer.top, outer.width(), outer.height());
    }
    for (const DialogControlTemplate& c : layout.controls) {
        const Rect box = ui::dialogUnitsToPixels({c.x, c.y, c.x + c.w, c.y + c.h}, avg);
        if (Window* control = ui::createControl(c, window, box, module, state.font)) {
            state.controls.emplace_back(c.id, control);
        }
    }
    {
        ui::Dialogs& d = ui::dialogs();
        std::lock_guard lock(d.mutex);
        d.modal.push_back(&state);
    }

    Window* firstControl = state.controls.empty() ? nullptr : state.controls.front().second;
    const LResult wantsDefaultFocus = sendMessage(window, MsgInitDialog, WParam(firstControl), param);
    if (state.window && !state.ended) {
        if (wantsDefaultFocus && !ui::within(focusWindow(), window)) ui::focusFirstEdit(state);
        showWindow(window, true);
        setForegroundWindow(window, true);
        ui::runModalLoop(state);
    }

    if (state.doneButton) setNavBarDoneTarget(nullptr);
    if (state.window) {
        destroyWindow(window);  // with the windows it owns: its menu bar, the input panel
        ui::forgetDialog(state);  // in case the window system sent no MsgDestroy
    }
    deleteFont(state.font);
    if (parent && isWindow(parent)) setForegroundWindow(parent, true);
    if (previousFocus && isWindow(previousFocus)) setFocus(previousFocus);
    return state.result;
}

void endDialog(Window* dialog, std::intptr_t result) {
    ui::DialogState* state = ui::findDialog(dialog);
    if (!state) return;
    state->result = result;
    state->ended = true;
    // Wakes the dialog's loop when this came from outside its own dispatching.
    postMessage(dialog, ui::MsgNull, 0, 0);
}

Window* dialogItem(Window* dialog, std::int32_t id) {
    const ui::DialogState* state = ui::findDialog(dialog);
    return state ? ui::controlWindow(*state, id) : nullptr;
}

std::int32_t getDialogItemText(Window* dialog, std::int32_t id, std::u16string& out, std::int32_t maxChars) {
    out.clear();
    Window* item = dialogItem(dialog, id);
    const ui::Control* control = item ? ui::controlOf(item) : nullptr;
    if (!control || maxChars <= 0) return 0;
    const std::u16string text = ui::controlText(*control);
    out = text.substr(0, std::size_t(maxChars - 1));
    return std::int32_t(out.size());
}

bool setDialogItemText(Window* dialog, std::int32_t id, std::u16string_view text) {
    Window* item = dialogItem(dialog, id);
    ui::Control* control = item ? ui::controlOf(item) : nullptr;
    if (!control) return false;
    ui::setControlText(item, *control, text);
    return true;
}

LResult sendDialogItemMessage(Window* dialog, std::int32_t id, std::uint32_t message, WParam wParam, LParam lParam) {
    Window* item = dialogItem(dialog, id);
    return item ? sendMessage(item, message, wParam, lParam) : 0;
}

bool prepareDialog(Window* dialog, std::uint32_t flags) {
    if (!dialog || !isWindow(dialog)) return false;
    if (flags & PrepareFullScreen) {
        moveWindow(dialog, ui::WorkArea.left, ui::WorkArea.top, ui::WorkArea.width(), ui::WorkArea.height());
    }
    if (flags & PrepareDoneButton) {
        setNavBarDoneTarget(dialog);
        if (ui::DialogState* state = ui::findDialog(dialog)) state->doneButton = true;
    }
    return true;
}

}  // namespace plat
