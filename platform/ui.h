// Dialogs, menus, the menu bar and the soft input panel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace plat {

struct Module;
struct Menu;

// ---- Dialogs --------------------------------------------------------------------------------
using DialogProc = LResult (*)(Window* dialog, std::uint32_t message, WParam wParam, LParam lParam);
// Runs a modal dialog from template `id` of `module` (ids inside the template are looked up in the same module).
// MsgInitDialog carries `param` in lParam. Returns the result given to endDialog, or -1 when it cannot run.
// Its loop keeps serving the program's other windows (paint, timers).
std::intptr_t dialogBox(const Module* module, std::uint32_t id, Window* parent, DialogProc proc, LParam param);
void endDialog(Window* dialog, std::intptr_t result);
Window* dialogItem(Window* dialog, std::int32_t id);
// Copies at most maxChars - 1 characters; returns the number copied.
std::int32_t getDialogItemText(Window* dialog, std::int32_t id, std::u16string& out, std::int32_t maxChars);
bool setDialogItemText(Window* dialog, std::int32_t id, std::u16string_view text);
LResult sendDialogItemMessage(Window* dialog, std::int32_t id, std::uint32_t message, WParam wParam, LParam lParam);

// Colours: before painting, a dialog asks its procedure with MsgCtlColorDlg (its background) and MsgCtlColorStatic
// (a static control, lParam the control's Window*), wParam the Dc* being drawn. The procedure sets text and
// background colours on that Dc and returns a brush; 0 keeps the defaults (white background, black text, light-grey
// buttons). A brush is a solid colour plus one, so that black is not 0.
constexpr LResult solidBrush(Colour colour) { return LResult(colour & 0xFFFFFF) + 1; }
constexpr LResult blackBrush() { return solidBrush(rgb(0, 0, 0)); }
// The colour of a brush; false for 0 or anything that no solidBrush gives.
constexpr bool brushColour(LResult brush, Colour& out) {
    if (brush < 1 || brush > 0x1000000) return false;
    out = Colour(brush - 1);
    return true;
}

// Shell preparation of a dialog: flags 1 a Done button in the navigation bar (sends command 1), 4 full screen.
enum : std::uint32_t { PrepareDoneButton = 0x1, PrepareFullScreen = 0x4 };
bool prepareDialog(Window* dialog, std::uint32_t flags);

// ---- Menus ---------------------------------------------------------------------------------------
Menu* loadMenu(const Module* module, std::uint32_t id);
void destroyMenu(Menu* menu);
Menu* subMenu(Menu* menu, std::int32_t position);
bool checkMenuItem(Menu* menu, std::uint32_t command, bool checked);
bool appendMenuItem(Menu* menu, std::uint32_t command, std::u16string_view text);
// Reading a menu back: how many items it has, and the item at `position` (false past the end).
struct MenuItemInfo {
    std::uint32_t command = 0;  // 0 for separators and pop-ups
    std::u16string text;
    bool checked = false;
    bool separator = false;
    bool popup = false;
};
std::int32_t getMenuItemCount(const Menu* menu);
bool getMenuItemInfo(const Menu* menu, std::int32_t position, MenuItemInfo& out);

// ---- The menu bar ------------------------------------------------------------------------------
// The creation record: flags 0, or 1 for an empty bar; the bar reads definition `menuBarId` (its menu, button texts)
// and picture bitmap `bitmapId` from `module`. The new bar comes back in `menuBar`. The bitmap is cut into 16 x 16
// pictures, all of them whatever `imageCount` says; the colour of its top-left pixel is transparent. A tap on a
// button, or the choice of a menu item, posts MsgCommand (wParam the command) to the parent; a press of 500 ms
// shows the button's tooltip instead. The menu key (F10, or Alt alone) pressed in the parent or a window inside
// it opens the first drop-down button's menu, for the arrows, Return and Escape. False for a bad definition or a drop-down whose pop-up the menu lacks.
struct MenuBarRequest {
    std::uint32_t size = 32;
    Window* parent = nullptr;
    std::uint32_t flags = 0;
    std::uint32_t menuBarId = 0;
    const Module* module = nullptr;
    std::uint32_t bitmapId = 0;
    std::uint32_t imageCount = 0;
    Window* menuBar = nullptr;
};
enum : std::uint32_t { MenuBarEmpty = 0x1 };
bool createMenuBar(MenuBarRequest& request);

// lParam of MsgMenuBarSetButtonInfo.
struct MenuBarButtonInfo {
    std::uint32_t size = 32;
    std::uint32_t mask = 1;  // 1: the picture
    std::int32_t image = 0;
    std::uint32_t reserved[5] = {};
};

// ---- Soft input panel -------------------------------------------------------------------------------
// A 240 x 80 keyboard above the menu bar whose keys type into the focused edit field.
void showInputPanel(bool visible);
bool inputPanelVisible();

// ---- Shell handlers for activation and setting changes (kept for the game window's messages) --------------
struct ActivateInfo {
    std::uint32_t size = 0;
};
void handleActivate(Window* window, WParam wParam, LParam lParam, ActivateInfo* info, std::uint32_t flags);
void handleSettingChange(Window* window, WParam wParam, LParam lParam, ActivateInfo* info);

}  // namespace plat
