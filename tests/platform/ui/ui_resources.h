// The resources of the ui tests: a resource script like the game's (dialogs, menu, menu-bar definition, texts)
// plus the bitmaps it names, compiled into a module.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/resources.h"

namespace ui_test {

struct ModuleDeleter {
    void operator()(plat::Module* m) const { plat::freeLibrary(m); }
};
using ModulePtr = std::unique_ptr<plat::Module, ModuleDeleter>;

// Ids of the test script.
enum : std::uint32_t {
    NameDialogId = 176,  // caption "Congratulations!"; text, edit 741, default button OK (1), button Cancel (2)
    AboutDialogId = 177, // a centred text and an "Ok" button (1); no edit field
    RulesDialogId = 179, // texts 1000 and 1001, picture 1003 showing "#180", picture 1002 showing nothing
    MenuBarId = 107,     // three buttons: the Game drop-down (40001), sound (40006), rules (40010, hidden)
    ButtonBitmapId = 170,  // 48 x 16: a red, a green and a blue 16 x 16 square on magenta
    BombBitmapId = 180,    // 24 x 24, all yellow
    NameFieldId = 741,
};

// The colours of bitmap 170's three pictures, and its transparent surround.
constexpr plat::Colour PictureColours[3] = {plat::rgb(255, 0, 0), plat::rgb(0, 255, 0), plat::rgb(0, 0, 255)};
constexpr plat::Colour PictureSurround = plat::rgb(255, 0, 255);

// The compiled test module; `nameCaption` replaces the name dialog's caption (to tell two modules apart).
std::vector<std::uint8_t> uiContainer(const std::string& nameCaption = "Congratulations!");
ModulePtr uiModule(const std::string& nameCaption = "Congratulations!");

// A container holding only these raw bytes as menu-bar definition 107 (and the menu and texts it needs).
ModulePtr moduleWithDefinition(const std::vector<std::uint8_t>& definition);

// Little-endian 16-bit words, as the RCDATA of a resource script gives them.
std::vector<std::uint8_t> words(std::initializer_list<std::int32_t> values);

// A 24-bit device-independent bitmap (without the file header), its pixels given by `colourAt(x, y)`.
template <typename ColourAt>
std::vector<std::uint8_t> dib24(std::int32_t width, std::int32_t height, ColourAt colourAt) {
    std::vector<std::uint8_t> out;
    auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
    };
    auto put16 = [&out](std::uint16_t v) {
        out.push_back(std::uint8_t(v));
        out.push_back(std::uint8_t(v >> 8));
    };
    const std::uint32_t stride = (std::uint32_t(width) * 3 + 3) & ~3u;
    put32(40);
    put32(std::uint32_t(width));
    put32(std::uint32_t(height));  // positive: rows bottom up
    put16(1);
    put16(24);
    put32(0);  // no compression
    put32(stride * std::uint32_t(height));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (std::int32_t y = height - 1; y >= 0; --y) {
        for (std::int32_t x = 0; x < width; ++x) {
            const plat::Colour c = colourAt(x, y);
            out.push_back(plat::blueOf(c));
            out.push_back(plat::greenOf(c));
            out.push_back(plat::redOf(c));
        }
        for (std::uint32_t pad = std::uint32_t(width) * 3; pad < stride; ++pad) out.push_back(0);
    }
    return out;
}

}  // namespace ui_test
