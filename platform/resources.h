// Resources: the program's own module and language-pack modules, found by type and id.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx.h"
#include "platform/surface.h"

namespace plat {

struct Module;

enum class ResType : std::uint16_t {
    Image = 1,         // the custom type "IMAGE": GIF or JPEG bytes
    Bitmap = 2,        // a DIB
    Icon = 3,          // an .ico file
    Wave = 4,          // a RIFF WAVE file
    RcData = 5,        // raw bytes (the menu-bar definition)
    String = 6,        // one UTF-16 string, by string id
    Accelerators = 7,
    Menu = 8,
    Dialog = 9,
};

// The program's own resources, compiled into it (the game's `appInstance`). The program hands the compiled
// bytes over once at start-up (tests hand over their own); until then appModule() is an empty module.
void setAppModuleBytes(std::span<const std::uint8_t> compiled);
Module* appModule();

// A resource's bytes, valid while its module is loaded; empty when missing.
std::span<const std::uint8_t> findResource(const Module* module, ResType type, std::uint32_t id);
bool hasResource(const Module* module, ResType type, std::uint32_t id);

// A string of the string table; false (and `out` untouched) when missing.
bool loadString(const Module* module, std::uint32_t id, std::u16string& out);
// A bitmap resource decoded to RGB565; null when missing or bad. The caller deletes it (deleteBitmap).
Bitmap* loadBitmap(const Module* module, std::uint32_t id);
// An image list cut from a bitmap resource.
ImageList* imageListFromBitmapResource(const Module* module, std::uint32_t id, std::int32_t glyphWidth,
                                       std::int32_t grow, Colour maskColour);

struct Accelerator {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    char16_t key = 0;  // upper-case letter or digit
    std::uint16_t command = 0;
};
bool loadAccelerators(const Module* module, std::uint32_t id, std::vector<Accelerator>& out);

struct MenuItemTemplate {
    enum class Kind { Item, Separator, Popup } kind = Kind::Item;
    std::u16string text;
    std::uint16_t command = 0;
    std::vector<MenuItemTemplate> children;  // pop-ups only
};
bool loadMenuTemplate(const Module* module, std::uint32_t id, std::vector<MenuItemTemplate>& out);

struct DialogControlTemplate {
    enum class Kind { LText, CText, Edit, Button, DefButton, Picture } kind = Kind::LText;
    std::int32_t id = -1;
    std::int32_t x = 0, y = 0, w = 0, h = 0;  // dialog units
    std::u16string text;                      // pictures: "#<bitmap id>"
    std::uint32_t style = 0;
};
struct DialogTemplate {
    std::u16string caption;
    std::int32_t width = 0, height = 0;  // dialog units
    std::u16string fontFace;
    std::int32_t fontPoints = 8;
    std::uint32_t style = 0;
    std::vector<DialogControlTemplate> controls;
};
bool loadDialogTemplate(const Module* module, std::uint32_t id, DialogTemplate& out);

// Language packs: a data-only resource file in the installation folder. `devicePath` is a full device path
// (for example "\Program Files\Quorble\mui.0407.dll"); no search path is ever used. Null when missing or invalid.
Module* loadLibrary(std::u16string_view devicePath);
void freeLibrary(Module* module);

// Opens a compiled resource file from host bytes (tests and tools); null when invalid.
Module* moduleFromBytes(std::vector<std::uint8_t> bytes);

}  // namespace plat
