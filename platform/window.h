// Windows, messages, timers and input: the handheld's window system on the 240 x 320 virtual screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace plat {

struct Module;
struct Window;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;
using WindowProc = LResult (*)(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

// wParam of MsgSysCommand for the menu key. The key's target gets it right after the key message (F10 down, or
// the release of an Alt pressed with no other key or stylus press meanwhile); defWindowProc opens the first
// drop-down menu of the menu bar that belongs to the window.
constexpr std::uint32_t SysCommandKeyMenu = 0xF100;

// Message numbers, as the game and its resources know them.
enum : std::uint32_t {
    MsgCreate = 1,
    MsgDestroy = 2,
    MsgActivate = 6,
    MsgSetFocus = 7,
    MsgKillFocus = 8,
    MsgPaint = 15,
    MsgClose = 16,
    MsgQuit = 18,
    MsgSettingChange = 26,
    MsgSetFont = 48,
    MsgNotify = 78,
    MsgKeyDown = 256,
    MsgKeyUp = 257,
    MsgChar = 258,
    MsgInitDialog = 272,
    MsgCommand = 273,
    MsgSysCommand = 274,             // wParam SysCommandKeyMenu: the menu key, F10 or Alt alone
    MsgTimer = 275,
    MsgCtlColorDlg = 310,
    MsgCtlColorStatic = 312,
    MsgStaticSetImage = 370,
    MsgMouseMove = 512,
    MsgLButtonDown = 513,
    MsgLButtonUp = 514,
    MsgSuspend = 536,                // the host may end the program without warning from now on (a page hidden)
    MsgUser = 1024,
    MsgMenuBarHideButton = 1028,     // wParam command, lParam 1 hide / 0 show
    MsgMenuBarIsButtonHidden = 1036, // wParam command; returns 1 when the button is hidden
    MsgMenuBarSetButtonInfo = 1088,  // wParam command, lParam points to a MenuBarButtonInfo
    MsgMenuBarGetSubMenu = 1425,     // wParam 0, lParam command of the button; returns its Menu*
};

// Window style bits.
enum : std::uint32_t {
    StylePopup = 0x80000000,
    StyleChild = 0x40000000,
    StyleVisible = 0x10000000,
    StyleCaption = 0x00C00000,
    StyleDialogFrame = 0x00400000,
    StyleSysMenu = 0x00080000,
    StyleGroup = 0x00020000,
};

// Key codes of key messages (wParam of MsgKeyDown and MsgKeyUp).
enum : std::uint32_t {
    KeyBack = 0x08,
    KeyTab = 0x09,
    KeyReturn = 0x0D,
    KeyShift = 0x10,
    KeyControl = 0x11,
    KeyAlt = 0x12,
    KeyEscape = 0x1B,
    KeySpace = 0x20,
    KeyEnd = 0x23,
    KeyHome = 0x24,
    KeyLeft = 0x25,
    KeyUp = 0x26,
    KeyRight = 0x27,
    KeyDown = 0x28,
    KeyDelete = 0x2E,
    KeyF1 = 0x70,
    KeyF10 = 0x79,
    KeyF11 = 0x7A,
    // letters and digits are their upper-case character codes
};

struct WindowClass {
    std::u16string name;
    std::uint32_t style = 0;
    WindowProc proc = nullptr;
    const Module* iconModule = nullptr;
    std::uint32_t iconId = 0;
    bool blackBackground = true;
};
bool registerClass(const WindowClass& windowClass);

// What MsgCreate's lParam points to.
struct CreateInfo {
    void* param = nullptr;
};

// Creates a top-level (owner may be null), pop-up or child window; MsgCreate is handled inside this call.
Window* createWindow(std::u16string_view className, std::u16string_view title, std::uint32_t style, std::int32_t x,
                     std::int32_t y, std::int32_t width, std::int32_t height, Window* ownerOrParent, void* param);
void destroyWindow(Window* window);
bool isWindow(const Window* window);
LResult defWindowProc(Window* window, std::uint32_t message, WParam wParam, LParam lParam);

void setWindowData(Window* window, std::intptr_t data);
std::intptr_t getWindowData(const Window* window);

// Finds a top-level window by class and title, also one of another copy of the program using the same device root.
Window* findWindow(std::u16string_view className, std::u16string_view title);
// `withOwned` brings the windows it owns forward too.
bool setForegroundWindow(Window* window, bool withOwned = false);
Window* foregroundWindow();

void showWindow(Window* window, bool visible);
void moveWindow(Window* window, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
Rect windowRect(const Window* window);  // screen coordinates
Rect clientRect(const Window* window);  // client coordinates: (0, 0, width, height)
Point clientToScreen(const Window* window, Point p);
Window* parentWindow(const Window* window);
std::u16string windowText(const Window* window);
void setWindowText(Window* window, std::u16string_view text);
void setFocus(Window* window);
Window* focusWindow();
// Marks the window for painting; MsgPaint comes when the thread's queue is otherwise empty.
void invalidateWindow(Window* window);

// Added for the dialog and menu services. A disabled window, or one inside a disabled window, gets no stylus
// or key input (a modal dialog disables its owner while it runs).
void enableWindow(Window* window, bool enabled);
bool windowEnabled(const Window* window);
bool windowVisible(const Window* window);  // it and every window it lies in are shown
std::uint32_t windowStyle(const Window* window);
std::u16string windowClassName(const Window* window);
Point screenToClient(const Window* window, Point p);

// ---- Messages ---------------------------------------------------------------------------------
struct Message {
    Window* window = nullptr;
    std::uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};
// Waits for the next message of the calling thread; false when it is the quit message.
bool getMessage(Message& out);
// Key presses (MsgKeyDown) of printable keys also post a MsgChar. Returns true when it posted one.
// (lParam of key messages: bits 0-15 the repeat count, bits 16-31 the character the press types, 0 for none.)
bool translateMessage(const Message& message);
// Whether the key was down as of the last key message the calling thread fetched (so a handler of a key press
// sees the modifier keys as they were when that key went down, however far the keyboard has got since).
bool keyHeld(std::uint32_t code);
LResult dispatchMessage(const Message& message);
bool postMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
// Handled by the thread that owns the window; a sender on another thread waits, serving its own sent messages.
LResult sendMessage(Window* window, std::uint32_t message, WParam wParam, LParam lParam);
void postQuitMessage(int exitCode);

// Stylus positions in lParam: low 16 bits x, high 16 bits y, both signed, client coordinates.
constexpr LParam packPoint(std::int32_t x, std::int32_t y) {
    return LParam(std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16));
}
constexpr Point unpackPoint(LParam lParam) {
    return {std::int16_t(std::uint16_t(std::uint32_t(lParam) & 0xFFFF)),
            std::int16_t(std::uint16_t(std::uint32_t(lParam) >> 16))};
}

// ---- Timers -----------------------------------------------------------------------------------
// Posts MsgTimer (wParam id) every periodMs; setting a running timer restarts its period.
bool setTimer(Window* window, std::uintptr_t id, std::uint32_t periodMs);
bool killTimer(Window* window, std::uintptr_t id);

// ---- Screen and painting --------------------------------------------------------------------
std::int32_t screenWidth();   // 240
std::int32_t screenHeight();  // 320
// A context drawing on the window's client area (clipped to it). Release it with releaseDc.
Dc* getWindowDc(Window* window);
void releaseDc(Window* window, Dc* dc);
Dc* beginPaint(Window* window);
void endPaint(Window* window, Dc* dc);

}  // namespace plat
