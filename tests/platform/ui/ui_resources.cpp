// The ui tests' resource script, compiled with the resource compiler's library, and the bitmaps it names.
#include "tests/platform/ui/ui_resources.h"

#include <stdexcept>

#include "platform/data/resource_format.h"
#include "script_compiler.h"

namespace ui_test {
namespace {

// Builds resource modules in memory for the ui tests. Script fragments are joined, compiled into
// typed resources, extended with generated bitmaps or raw definition bytes, written as one
// container and loaded as a module. The fragments are separate so that uiContainer() can take them
// all, while moduleWithDefinition() takes only the texts and the menu and adds its own definition.
const char* const Strings = R"(
STRINGTABLE {
  40003 "Game"
  40006 "Toggle sounds on/off"
  40010 "Show game rules"
}
)";

// Order matters here: the menu tests reach Game at position 0 and Language at position 4,
// separators counted.
const char* const Menu = R"(
MENU 107 {
  POPUP "Game" {
    ITEM "New Game" 40004
    SEPARATOR
    ITEM "About" 40011
    SEPARATOR
    POPUP "Language" {
      ITEM "English" 3000
    }
    ITEM "Exit" 8
  }
}
)";

// Shares id 107 with the menu, and the resource type tells them apart. moduleWithDefinition()
// leaves this block out and puts other bytes under the same type and id.
const char* const Definition = R"(
RCDATA 107 {
  words 107 3
  words -2 40001 4 0x18 40003 0 0
  words 0 40006 4 0x10 0 40006 0xFFFF
  words 2 40010 0x0C 0x10 40009 40010 0xFFFF
}
)";

// @NAME@ must stay in this text: uiContainer() replaces its first occurrence. In this raw string,
// \n reaches the script compiler as a backslash and a letter.
const char* const Dialogs = R"(
DIALOG 176 {
  caption "@NAME@"
  size 125 69
  font "System" 8
  style 0x80C80880
  CONTROL LTEXT     -1  7  7 111 17 "Please, enter your name for high scores table..."
  CONTROL EDIT     741  7 28 111 13 ""
  CONTROL DEFBUTTON  1  7 48  50 14 "OK"
  CONTROL BUTTON     2 61 48  50 14 "Cancel"
}
DIALOG 177 {
  caption "About"
  size 131 63
  font "Tahoma" 9
  style 0x90C00840
  CONTROL CTEXT -1 19  5 92 16 "Quorble 1.0\n2024 Brellix"
  CONTROL BUTTON 1 43 46 43 10 "Ok"
  CONTROL CTEXT -1 24 30 81  9 "www.example.com"
}
DIALOG 179 {
  caption "Quorble Help"
  size 135 149
  font "System" 8
  style 0x80C800C0
  CONTROL PICTURE 1003   3 112  16 15 "#180" style 0x5000000E
  CONTROL CTEXT   1000   3   4 128 11 "Quorble Extreme Mode Rules." style 0x50020001
  CONTROL PICTURE 1002   1  39  48 44 "" style 0x5000000E
  CONTROL LTEXT     -1   4  18 128 18 "The goal of the game is to score points by popping groups of color bubbles." style 0x50020000
}
)";

std::vector<plat::resfmt::Resource> compile(const std::string& script) {
    rc::CompileResult result;
    std::string error;
    // A script that does not compile throws with the compiler's message, so no module is built
    // from partial results.
    if (!rc::compileScriptText(script, "ui test script", ".", result, error)) throw std::runtime_error(error);
    std::vector<plat::resfmt::Resource> resources;
    for (auto& r : result.resources) resources.push_back({r.type, r.id, std::move(r.data)});
    return resources;
}

std::vector<std::uint8_t> buttonStrip() {
    return dib24(48, 16, [](std::int32_t x, std::int32_t y) {
        // Each 16-pixel picture is a 12 x 12 square, 2 to 13 both ways, inside a 2-pixel surround.
        // At x = 20, y = 5 the offset is 4 and the picture index 1, so the pixel is green; x = 17
        // has offset 1 and is surround.
        const bool inside = x % 16 >= 2 && x % 16 < 14 && y >= 2 && y < 14;
        return inside ? PictureColours[x / 16] : PictureSurround;
    });
}

ModulePtr toModule(std::vector<std::uint8_t> bytes) { return ModulePtr(plat::moduleFromBytes(std::move(bytes))); }

}  // namespace

std::vector<std::uint8_t> uiContainer(const std::string& nameCaption) {
    std::string dialogs = Dialogs;
    // The 6 is the length of @NAME@. The caption lands between the script's quotes and is parsed
    // as script text.
    dialogs.replace(dialogs.find("@NAME@"), 6, nameCaption);
    auto resources = compile(std::string(Strings) + Menu + Definition + dialogs);
    const auto bitmap = std::uint16_t(plat::ResType::Bitmap);
    resources.push_back({bitmap, ButtonBitmapId, buttonStrip()});
    resources.push_back({bitmap, BombBitmapId, dib24(24, 24, [](std::int32_t, std::int32_t) { return plat::rgb(255, 255, 0); })});
    return plat::resfmt::writeContainer(std::move(resources));
}

// Keeps the low 16 bits of each value, low byte first: -2 becomes 254, 255, and 0xFFFF becomes
// 255, 255.
std::vector<std::uint8_t> words(std::initializer_list<std::int32_t> values) {
    std::vector<std::uint8_t> out;
    for (std::int32_t v : values) {
        out.push_back(std::uint8_t(v & 0xFF));
        out.push_back(std::uint8_t((v >> 8) & 0xFF));
    }
    return out;
}

ModulePtr uiModule(const std::string& nameCaption) { return toModule(uiContainer(nameCaption)); }

ModulePtr moduleWithDefinition(const std::vector<std::uint8_t>& definition) {
    auto resources = compile(std::string(Strings) + Menu);
    resources.push_back({std::uint16_t(plat::ResType::RcData), MenuBarId, definition});
    return toModule(plat::resfmt::writeContainer(std::move(resources)));
}

}  // namespace ui_test
