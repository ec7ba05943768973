// The menu bar: a strip of buttons across the bottom rows, built from a menu-bar definition of a module.
#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/key_menu.h"
#include "platform/gfx.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/ui/menu_bar_definition.h"
#include "platform/ui/menu_model.h"
#include "platform/ui/menu_popup.h"
#include "platform/ui/tooltip.h"
#include "platform/ui/ui_common.h"
#include "platform/ui/window_procs.h"

namespace plat::ui {
namespace {

// Creates a menu bar from a module's resources, draws it, and turns taps and the menu key into
// command messages posted to the owner window. createMenuBar fills a MenuBar and hands it to the
// new window during MsgCreate; from then on the window procedure finds it through the window's
// data word and deletes it on MsgDestroy. A tap on a plain button posts its command when the
// stylus lifts, while a drop-down opens at once and posts what its menu returns. A list of live
// bars lets the menu key find the right one.
constexpr std::int32_t PictureSize = 16;
constexpr std::int32_t ButtonPadding = 6;
constexpr std::int32_t LongPressMs = 500;
constexpr std::int32_t TooltipShowsMs = 3000;
// Both timers run on the bar's own window and are told apart by these ids in MsgTimer.
enum : std::uintptr_t { LongPressTimer = 1, TooltipTimer = 2 };

// Holds the definition next to the state that can change at run time. The image here can be
// replaced by a message, while def.image stays as read and decides whether the button has a place
// for a picture.
struct BarButton {
    MenuBarButtonDef def;
    std::u16string caption;
    std::u16string tooltip;
    bool hidden = false;
    std::int32_t image = -1;
    Menu* menu = nullptr;  // drop-down buttons: a pop-up of the bar's menu
    Rect box;              // client coordinates; empty while hidden
};

struct MenuBar {
    Window* window = nullptr;
    Window* owner = nullptr;
    Menu* menu = nullptr;  // owned
    ImageList* pictures = nullptr;  // owned
    // Filled before the window exists and not resized afterwards, so the indices in pressed and
    // open stay valid; hiding a button only empties its box.
    std::vector<BarButton> buttons;
    std::int32_t pressed = -1;  // button under a stylus that is down
    std::int32_t open = -1;     // drop-down whose menu is showing

    MenuBar();
    MenuBar(const MenuBar&) = delete;
    MenuBar& operator=(const MenuBar&) = delete;
    ~MenuBar();
};

// Every bar alive, so that the menu key can find the bar of the window that has the keyboard.
struct LiveBars {
    std::mutex mutex;
    std::vector<MenuBar*> bars;
};
LiveBars& liveBars() {
    static LiveBars live;
    return live;
}

// Registers the bar before it has a window or an owner, so a search of the list must expect both
// to be null.
MenuBar::MenuBar() {
    LiveBars& live = liveBars();
    std::lock_guard lock(live.mutex);
    live.bars.push_back(this);
}

// Leaves the list first, so that the menu key can't find a bar whose menu and pictures are being
// destroyed. Both may be null, for an empty bar or after a definition that failed halfway.
MenuBar::~MenuBar() {
    {
        LiveBars& live = liveBars();
        std::lock_guard lock(live.mutex);
        std::erase(live.bars, this);
    }
    if (menu) destroyMenu(menu);
    if (pictures) destroyImageList(pictures);
}

MenuBar* barOf(const Window* window) { return reinterpret_cast<MenuBar*>(getWindowData(window)); }

// The menu key goes to the bar of the key's window or of the nearest window it lies in; a dialog's own bar
// (empty or not) keeps it from the bar of the window behind.
void forwardKeyMenu(Window* window) {
    for (const Window* w = window; w; w = parentWindow(w)) {
        Window* barWindow = nullptr;
        {
            LiveBars& live = liveBars();
            std::lock_guard lock(live.mutex);
            for (const MenuBar* bar : live.bars) {
                // There is no break, so the last match wins: if an owner has two bars, the one
                // made later gets the key.
                if (bar->owner == w && bar->window && isWindow(bar->window)) barWindow = bar->window;
            }
        }
        if (barWindow) {
            // Posted after the lock is released, and handled by the bar's window procedure as
            // MsgSysCommand.
            postMessage(barWindow, MsgSysCommand, SysCommandKeyMenu, 0);
            return;
        }
    }
}

// The first button with the command wins, so a later button with the same command can't be reached
// through the messages that use this.
BarButton* buttonByCommand(MenuBar& bar, WParam command) {
    for (BarButton& b : bar.buttons) {
        if (b.def.command == command) return &b;
    }
    return nullptr;
}

std::int32_t buttonAt(const MenuBar& bar, Point p) {
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
        if (bar.buttons[i].box.contains(p)) return std::int32_t(i);
    }
    return -1;
}

// The image index can come from the definition or from a message, so it is checked against the
// list before drawing.
bool hasPicture(const MenuBar& bar, const BarButton& b) {
    return b.image >= 0 && b.image < imageListCount(bar.pictures);
}

// Places the shown buttons from left to right and repaints; it must run again whenever one is
// hidden or shown. With a picture and a caption 30 pixels wide, the content is 16 + 4 + 30 = 50
// and the button 62 wide, so a first button covers 0 to 62 and the next starts at 63.
void layout(MenuBar& bar) {
    std::int32_t x = 0;
    for (BarButton& b : bar.buttons) {
        if (b.hidden) {
            // An empty box takes no taps, and the buttons after it close up.
            b.box = {};
            continue;
        }
        std::int32_t content = 0;
        // Tests def.image as paintBar does; the two must agree, or the caption would be drawn at a
        // place the width does not allow for.
        if (b.def.image >= 0) content += PictureSize;
        if (!b.caption.empty()) content += (content ? 4 : 0) + measureText(shellFont(), b.caption).x;
        const std::int32_t width = std::max(content, PictureSize) + 2 * ButtonPadding;
        b.box = {x, 0, x + width, MenuBarArea.height()};
        x += width + 1;  // a separator line follows each button
    }
    invalidateWindow(bar.window);
}

void paintBar(Window* window, const MenuBar& bar) {
    Dc* dc = beginPaint(window);
    if (!dc) return;
    const Rect box = clientRect(window);
    fillVerticalGradient(dc, box, colours::BarTop, colours::BarBottom);
    fillRect(dc, {box.left, box.top, box.right, box.top + 1}, colours::BarEdge);
    selectFont(dc, shellFont());
    setBkMode(dc, BkMode::Transparent);
    for (std::size_t i = 0; i < bar.buttons.size(); ++i) {
        const BarButton& b = bar.buttons[i];
        if (b.hidden) continue;
        const bool open = bar.open == std::int32_t(i);
        const bool pressed = bar.pressed == std::int32_t(i);
        // Starts one row down, so that the fill leaves the bar's top edge line visible.
        const Rect face{b.box.left, b.box.top + 1, b.box.right, b.box.bottom};
        if (open) fillRect(dc, face, colours::Highlight);
        if (pressed) fillVerticalGradient(dc, face, colours::ButtonPressed, colours::BarBottom);
        std::int32_t x = b.box.left + ButtonPadding;
        if (b.def.image >= 0) {
            if (hasPicture(bar, b)) drawImageListItem(bar.pictures, b.image, dc, x, (box.height() - PictureSize) / 2 + 1);
            // The caption moves over even when the picture could not be drawn, which keeps it in
            // the place layout measured.
            x += PictureSize + 4;
        }
        if (!b.caption.empty()) {
            setTextColour(dc, open ? colours::HighlightText : colours::Text);
            drawText(dc, b.caption, {x, face.top, b.box.right, face.bottom}, TextLeft | TextVCentre | TextSingleLine);
        }
        // Drawn in the one-pixel gap that layout leaves to the right of each box.
        fillRect(dc, {b.box.right, 5, b.box.right + 1, box.height() - 4}, colours::BarSeparator);
    }
    endPaint(window, dc);
}

// Pop-up menus and tooltips are windows of their own and are placed in screen coordinates, while
// boxes are kept in the bar's.
Rect screenBox(const MenuBar& bar, const BarButton& b) {
    const Point origin = clientToScreen(bar.window, {0, 0});
    return b.box.offset(origin.x, origin.y);
}

// Runs the menu to its end before returning: trackPopupMenu has its own message loop, so other
// messages, even the bar's destruction, can be handled meanwhile. `pressed` says that the stylus
// is still down on the button, so that lifting it there keeps the menu open.
void openDropDown(Window* window, MenuBar& bar, std::int32_t index, bool pressed) {
    hideTooltip(window);
    // Set before tracking starts: it lights the button while the menu shows and makes a second
    // menu key do nothing.
    bar.open = index;
    invalidateWindow(window);
    const BarButton& b = bar.buttons[std::size_t(index)];
    // Copied now, because the bar may be deleted by the time the command is posted.
    Window* owner = bar.owner;
    const std::uint16_t command = trackPopupMenu(b.menu, window, screenBox(bar, b), pressed);
    // The bar may have gone while the menu was open; the command still belongs to the owner.
    if (isWindow(window) && barOf(window) == &bar) {
        bar.open = -1;
        invalidateWindow(window);
    }
    // Zero means that the menu closed without a choice.
    if (command && isWindow(owner)) postMessage(owner, MsgCommand, command, 0);
}

void showTooltipOf(Window* window, MenuBar& bar, std::int32_t index) {
    // The long-press timer passes bar.pressed, which is -1 when no button is down.
    if (index < 0 || std::size_t(index) >= bar.buttons.size()) return;
    const BarButton& b = bar.buttons[std::size_t(index)];
    if (b.hidden || b.tooltip.empty()) return;
    showTooltip(window, b.tooltip, screenBox(bar, b));
    setTimer(window, TooltipTimer, TooltipShowsMs);
}

// Handles a press and its lift. The button pressed first is remembered, and its command is posted
// only if the stylus lifts over that same button, so sliding off cancels it.
LResult stylus(Window* window, MenuBar& bar, std::uint32_t message, LParam lParam) {
    const Point p = unpackPoint(lParam);
    const std::int32_t at = buttonAt(bar, p);
    if (message == MsgLButtonDown) {
        hideTooltip(window);
        if (at < 0) return 0;
        // A drop-down acts on the press and leaves bar.pressed at -1; its menu's loop receives the
        // rest of the stroke.
        if (bar.buttons[std::size_t(at)].def.style & MenuBarStyleDropDown) {
            openDropDown(window, bar, at, true);
            return 0;
        }
        bar.pressed = at;
        invalidateWindow(window);
        setTimer(window, LongPressTimer, LongPressMs);
    } else if (message == MsgLButtonUp && bar.pressed >= 0) {
        killTimer(window, LongPressTimer);
        const BarButton& b = bar.buttons[std::size_t(bar.pressed)];
        // A long press only shows the tooltip; lifting the stylus then does not press the button.
        const bool command = !tooltipShownFor(window) && b.box.contains(p);
        // Only after the test above, which asks whether the tooltip is still showing.
        hideTooltip(window);
        bar.pressed = -1;
        invalidateWindow(window);
        if (command) postMessage(bar.owner, MsgCommand, b.def.command, 0);
    }
    return 0;
}

// Killing the timer first makes each one fire once per setTimer.
LResult timer(Window* window, MenuBar& bar, WParam id) {
    killTimer(window, id);
    if (id == LongPressTimer) showTooltipOf(window, bar, bar.pressed);
    if (id == TooltipTimer) hideTooltip(window);
    return 0;
}

// Builds the buttons from the definition; false when it is missing or bad.
bool readDefinition(MenuBar& bar, const MenuBarRequest& request) {
    // A false return may leave the bar partly filled; the caller's unique_ptr then deletes it, and
    // the destructor frees the menu loaded so far.
    MenuBarDefinition def;
    if (!parseMenuBarDefinition(findResource(request.module, ResType::RcData, request.menuBarId), def)) return false;
    bar.menu = loadMenu(request.module, def.menuId);
    for (const MenuBarButtonDef& d : def.buttons) {
        BarButton b;
        b.def = d;
        b.hidden = (d.state & MenuBarStateHidden) != 0;
        b.image = d.image;
        if (d.captionId) loadString(request.module, d.captionId, b.caption);
        if (d.tooltipId) loadString(request.module, d.tooltipId, b.tooltip);
        if (d.style & MenuBarStyleDropDown) {
            // A drop-down without its pop-up would open nothing: the definition does not fit its menu.
            b.menu = d.subMenu == MenuBarNoSubMenu ? nullptr : subMenu(bar.menu, d.subMenu);
            if (!b.menu) return false;
        }
        bar.buttons.push_back(std::move(b));
    }
    // Pictures are optional: without a bitmap, or when it fails to load, the bar still succeeds
    // and buttons with an image keep an empty place for it.
    if (request.bitmapId) {
        if (Bitmap* strip = loadBitmap(request.module, request.bitmapId)) {
            // The strip's top-left pixel gives the colour that stays transparent around every picture.
            const Colour transparent = strip->width > 0 && strip->height > 0 ? fromRgb565(strip->row(0)[0]) : 0;
            bar.pictures = imageListFromBitmap(*strip, PictureSize, 0, transparent);
            deleteBitmap(strip);
        }
    }
    return true;
}

}  // namespace

LResult menuBarWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == MsgCreate) {
        // The window takes the bar over; from here on its destruction deletes it.
        const auto* info = reinterpret_cast<const CreateInfo*>(lParam);
        auto* handed = info ? static_cast<std::unique_ptr<MenuBar>*>(info->param) : nullptr;
        // Ownership passes here: the creator's unique_ptr becomes empty, so the bar is not deleted
        // twice. If creation fails before this message arrives, the creator still owns the bar and
        // frees it.
        MenuBar* bar = handed ? handed->release() : nullptr;
        setWindowData(window, reinterpret_cast<std::intptr_t>(bar));
        if (bar) {
            // Must come before layout, which invalidates the bar through this field.
            bar->window = window;
            layout(*bar);
        }
        return 0;
    }
    MenuBar* bar = barOf(window);
    if (!bar) return defWindowProc(window, message, wParam, lParam);
    switch (message) {
        case MsgDestroy:
            hideTooltip(window);
            // Cleared before the delete, so that later messages go to the default handling and
            // openDropDown, if its menu is still open, sees that the bar has gone.
            setWindowData(window, 0);
            delete bar;
            return 0;
        case MsgPaint: paintBar(window, *bar); return 0;
        case MsgLButtonDown:
        case MsgLButtonUp: return stylus(window, *bar, message, lParam);
        case MsgTimer: return timer(window, *bar, wParam);
        case MsgMenuBarHideButton: {
            BarButton* b = buttonByCommand(*bar, wParam);
            if (!b) return 0;
            // A nonzero lParam hides the button and zero shows it; the result is 1 when the
            // command was found.
            b->hidden = lParam != 0;
            layout(*bar);
            return 1;
        }
        case MsgMenuBarIsButtonHidden: {
            const BarButton* b = buttonByCommand(*bar, wParam);
            // An unknown command gives 0, the same answer as for a visible button.
            return b && b->hidden ? 1 : 0;
        }
        case MsgSysCommand: {
            // The menu key opens the first drop-down shown, as a tap on it would, with no item lit yet.
            if (wParam != SysCommandKeyMenu || bar->open >= 0 || bar->pressed >= 0) return 0;
            for (std::size_t i = 0; i < bar->buttons.size(); ++i) {
                const BarButton& b = bar->buttons[i];
                if (!b.hidden && b.menu && (b.def.style & MenuBarStyleDropDown)) {
                    openDropDown(window, *bar, std::int32_t(i), false);
                    break;
                }
            }
            return 0;
        }
        case MsgMenuBarSetButtonInfo: {
            BarButton* b = buttonByCommand(*bar, wParam);
            const auto* info = reinterpret_cast<const MenuBarButtonInfo*>(lParam);
            // The caller's structure must have exactly the expected size before its other fields
            // are read.
            if (!b || !info || info->size != sizeof(MenuBarButtonInfo)) return 0;
            // Only the picture index changes, so a repaint is enough and no new layout is needed.
            // A button defined without a picture has no place for one and still draws none.
            if (info->mask & 1) b->image = info->image;
            invalidateWindow(window);
            return 1;
        }
        case MsgMenuBarGetSubMenu: {
            // Here the command comes in lParam, not in wParam as in the messages above. The menu
            // returned still belongs to the bar, and is null for a button that is no drop-down.
            BarButton* b = buttonByCommand(*bar, WParam(lParam));
            return b ? reinterpret_cast<LResult>(b->menu) : 0;
        }
        default: return defWindowProc(window, message, wParam, lParam);
    }
}

}  // namespace plat::ui

namespace plat {

// On failure request.menuBar stays null and the bar, with what it had loaded, is freed on return.
bool createMenuBar(MenuBarRequest& request) {
    request.menuBar = nullptr;
    if (!request.parent || !isWindow(request.parent)) return false;
    ui::registerClasses();
    setKeyMenuHandler(ui::forwardKeyMenu);
    auto bar = std::make_unique<ui::MenuBar>();
    bar->owner = request.parent;
    // An empty bar skips the definition and has no buttons, but still has an owner and so still
    // catches the menu key.
    if (!(request.flags & MenuBarEmpty) && !ui::readDefinition(*bar, request)) return false;
    // Passes the address of the unique_ptr, not the bar itself, so that MsgCreate can take the
    // ownership out of it while this call runs.
    request.menuBar = ui::createQuietWindow(ui::MenuBarClass, ui::MenuBarArea, request.parent, &bar);
    return request.menuBar != nullptr;
}

}  // namespace plat
