// What the dialog, menu and panel windows share: class registration, the shell font, colours and drawing helpers.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/gfx.h"
#include "platform/window.h"

namespace plat::ui {

// Window classes of the layer, registered with the device before each use.
inline constexpr std::u16string_view DialogClass = u"QuorbleDialog";
inline constexpr std::u16string_view StaticClass = u"QuorbleStatic";
inline constexpr std::u16string_view PictureClass = u"QuorblePicture";
inline constexpr std::u16string_view EditClass = u"QuorbleEdit";
inline constexpr std::u16string_view ButtonClass = u"QuorbleButton";
inline constexpr std::u16string_view MenuBarClass = u"QuorbleMenuBar";
inline constexpr std::u16string_view MenuPopupClass = u"QuorbleMenuPopup";
inline constexpr std::u16string_view TooltipClass = u"QuorbleTooltip";
inline constexpr std::u16string_view InputPanelClass = u"QuorbleInputPanel";
void registerClasses();

// The screen between the navigation bar and the menu bar, and the menu bar's own rows.
inline constexpr Rect WorkArea{0, 26, 240, 294};
inline constexpr Rect MenuBarArea{0, 294, 240, 320};

// The shell's own font (menu bar, menus, tooltips, the input panel): an 8-point "Tahoma".
Font* shellFont();
// A font's character cell height for a size in points on the handheld's 96-dpi screen.
std::int32_t pointsToPixels(std::int32_t points);

namespace colours {
inline constexpr Colour White = rgb(255, 255, 255);
inline constexpr Colour Black = rgb(0, 0, 0);
inline constexpr Colour Text = rgb(16, 16, 16);
inline constexpr Colour Frame = rgb(96, 96, 96);
inline constexpr Colour ButtonFace = rgb(224, 224, 224);
inline constexpr Colour ButtonPressed = rgb(160, 160, 160);
inline constexpr Colour Highlight = rgb(0, 36, 140);
inline constexpr Colour HighlightText = rgb(255, 255, 255);
inline constexpr Colour BarTop = rgb(246, 246, 246);
inline constexpr Colour BarBottom = rgb(206, 206, 206);
inline constexpr Colour BarEdge = rgb(132, 132, 132);
inline constexpr Colour BarSeparator = rgb(170, 170, 170);
inline constexpr Colour TooltipFace = rgb(255, 255, 225);
inline constexpr Colour PanelFace = rgb(200, 204, 212);
inline constexpr Colour KeyFace = rgb(248, 248, 248);
inline constexpr Colour KeyFrame = rgb(120, 124, 132);
}  // namespace colours

// A one-pixel frame just inside `r`.
void drawFrame(Dc* dc, const Rect& r, Colour colour);
void fillVerticalGradient(Dc* dc, const Rect& r, Colour top, Colour bottom);
// Copies the whole bitmap with its top-left corner at (x, y).
void drawBitmap(Dc* dc, const Bitmap* bitmap, std::int32_t x, std::int32_t y);
// Narrows the context's clip to `r` (context coordinates) for the life of the object.
class ClipTo {
public:
    ClipTo(Dc* dc, const Rect& r);
    ~ClipTo();
    ClipTo(const ClipTo&) = delete;
    ClipTo& operator=(const ClipTo&) = delete;

private:
    Dc* dc_;
    Rect saved_;
};

// Creates a shown top-level pop-up without taking the foreground or the focus from the windows that have them:
// menus, tooltips, the input panel and menu bars must not take the keys away from the field being typed in.
Window* createQuietWindow(std::u16string_view className, const Rect& screen, Window* owner, void* param);

// Stylus messages, and where on the screen one happened (their positions are in the target's client coordinates).
bool isStylusMessage(std::uint32_t message);
// Stylus and key messages: what a modal dialog keeps from its owner.
bool isInputMessage(std::uint32_t message);
Point stylusScreenPoint(const Message& message);

}  // namespace plat::ui
