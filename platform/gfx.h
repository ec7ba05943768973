// Drawing services: contexts, compatible bitmaps, block copies, fills, pens, fonts and text, image lists.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/geometry.h"
#include "platform/surface.h"

namespace plat {

// ---- Contexts and bitmaps -------------------------------------------------------------------
// A memory context starts with no bitmap selected (drawing on it does nothing). `compatible` may be null.
Dc* createMemoryDc(const Dc* compatible);
// Frees a memory context; window and screen contexts are given back with releaseDc instead (ignored here).
void deleteDc(Dc* dc);
// The whole 240 x 320 screen; released with releaseDc(nullptr, dc).
Dc* getScreenDc();
// Selects a bitmap into a memory context and returns the one selected before (or null).
Bitmap* selectBitmap(Dc* dc, Bitmap* bitmap);
// A black bitmap of the context's depth (always 16 bits per pixel); null for a non-positive size.
Bitmap* createCompatibleBitmap(const Dc* dc, std::int32_t width, std::int32_t height);
void deleteBitmap(Bitmap* bitmap);
std::int32_t bitsPerPixel(const Dc* dc);  // 16

struct BitmapInfo {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 16;
};
bool describeBitmap(const Bitmap* bitmap, BitmapInfo& info);

// ---- Copies and fills ---------------------------------------------------------------------
enum class Rop : std::uint32_t {
    SrcCopy = 0xCC0020,  // copy the source
    Blackness = 0x42,    // paint black; the source is not read
};
// Copies w x h pixels; clipped at the source's and the destination's edges and the destination's clip.
bool bitBlt(Dc* dst, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, const Dc* src,
            std::int32_t sx, std::int32_t sy, Rop rop = Rop::SrcCopy);
// The stock black brush.
void fillBlack(Dc* dc, const Rect& r);
void fillRect(Dc* dc, const Rect& r, Colour colour);

// ---- Pens and lines -------------------------------------------------------------------------
Pen* createSolidPen(std::int32_t width, Colour colour);
Pen* selectPen(Dc* dc, Pen* pen);  // returns the previous pen
void deletePen(Pen* pen);
// Draws from point to point; like the handheld, the last point itself is not drawn.
void polyline(Dc* dc, const Point* points, std::int32_t count);

// ---- Fonts and text ----------------------------------------------------------------------------
struct FontDesc {
    std::int32_t height = 0;  // pixel height of the character cell; negative: pixels per em; 0: the default (12)
    std::int32_t weight = 400;  // 700 and above is bold
    std::u16string_view face;   // "Tahoma" and "System" map to DejaVu Sans Condensed
};
Font* createFont(const FontDesc& desc);
Font* selectFont(Dc* dc, Font* font);  // returns the previous font
void deleteFont(Font* font);
Colour setTextColour(Dc* dc, Colour colour);
Colour setBkColour(Dc* dc, Colour colour);
BkMode setBkMode(Dc* dc, BkMode mode);

enum TextFormat : std::uint32_t {
    TextLeft = 0x0,
    TextCentre = 0x1,
    TextRight = 0x2,
    TextVCentre = 0x4,
    TextWordBreak = 0x10,   // wrap at word boundaries within the box (several lines)
    TextSingleLine = 0x20,
    TextNoClip = 0x100,
};
// Draws text in a box, cut at the box's edges (unless TextNoClip); returns the height drawn (lines x line height;
// with TextVCentre, from the box's top to the bottom of the text). A null font draws with the system font, height 12.
std::int32_t drawText(Dc* dc, std::u16string_view text, const Rect& box, std::uint32_t format);
// Width and height of one line in the font (the system font when null).
Point measureText(const Font* font, std::u16string_view text);
// Average character width and line height, for dialog-unit conversion.
Point averageCharSize(const Font* font);

// ---- Image lists ---------------------------------------------------------------------------------
struct ImageList;
// An empty list of pictures of one size; `masked` lists draw with a transparent colour.
ImageList* createImageList(std::int32_t width, std::int32_t height, bool masked, std::int32_t initial,
                           std::int32_t grow);
// Cuts the bitmap into pictures of the list's width, adds them and returns the index of the first; -1 on failure.
// A mask colour of 0xFFFFFFFF means no transparent colour.
std::int32_t addToImageList(ImageList* list, const Bitmap* bitmap, Colour maskColour);
// Pictures of glyphWidth x bitmap height from a strip; pixels of maskColour are transparent.
ImageList* imageListFromBitmap(const Bitmap& strip, std::int32_t glyphWidth, std::int32_t grow, Colour maskColour);
// Draws one picture with the transparent style: pixels of the mask colour are not drawn.
bool drawImageListItem(const ImageList* list, std::int32_t index, Dc* dc, std::int32_t x, std::int32_t y);
std::int32_t imageListCount(const ImageList* list);
void destroyImageList(ImageList* list);

}  // namespace plat
