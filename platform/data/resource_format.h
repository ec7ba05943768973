// The compiled resource container ("QRES") and the compact forms of strings, accelerators, menus and
// dialogs inside it. Shared by the resource compiler (writing) and the runtime (reading); layout in
// tools/rc/README.md.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/resources.h"

namespace plat::resfmt {

inline constexpr std::uint8_t Magic[4] = {'Q', 'R', 'E', 'S'};
inline constexpr std::uint16_t Version = 1;
inline constexpr std::size_t HeaderSize = 16;
inline constexpr std::size_t EntrySize = 16;
inline constexpr std::size_t DataAlignment = 4;
inline constexpr std::uint32_t MaxId = 65535;
// Menus nest no deeper than this; deeper data is refused rather than followed.
inline constexpr int MaxMenuDepth = 8;

// Templates are laid out for a 240 x 320 screen: a dialog of 1024 dialog units, or a 96-point font, is already
// several screens across. Numbers beyond these mean damaged or hostile data; such a template is refused before
// any layout arithmetic sees it (the compiler refuses to write one).
inline constexpr std::int32_t MaxDialogUnits = 1024;  // a dialog's size; a control's position (either sign) and size
inline constexpr std::int32_t MaxFontPoints = 96;
inline constexpr std::size_t MaxMenuItems = 256;      // items in one menu or pop-up

struct Entry {
    std::uint16_t type = 0;
    std::uint32_t id = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
};

// Checks the whole container (header, table order, every range) and returns its table, or nothing.
std::optional<std::vector<Entry>> readContainer(std::span<const std::uint8_t> bytes);

struct Resource {
    std::uint16_t type = 0;
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;
};
// Sorts by type and id; the caller makes sure that no (type, id) pair repeats.
std::vector<std::uint8_t> writeContainer(std::vector<Resource> resources);

bool isKnownType(std::uint16_t type);
// "IMAGE", "BITMAP", ... as the listing and the script name them ("STRING" for one string).
std::string_view typeName(std::uint16_t type);

std::vector<std::uint8_t> encodeString(std::u16string_view text);
bool decodeString(std::span<const std::uint8_t> data, std::u16string& out);

std::vector<std::uint8_t> encodeAccelerators(const std::vector<Accelerator>& table);
bool decodeAccelerators(std::span<const std::uint8_t> data, std::vector<Accelerator>& out);

std::vector<std::uint8_t> encodeMenu(const std::vector<MenuItemTemplate>& items);
bool decodeMenu(std::span<const std::uint8_t> data, std::vector<MenuItemTemplate>& out);

std::vector<std::uint8_t> encodeDialog(const DialogTemplate& dialog);
// False for damaged data and for a template whose numbers leave the bounds above.
bool decodeDialog(std::span<const std::uint8_t> data, DialogTemplate& out);
// True when every size, position and the font size lie within the bounds above.
bool dialogWithinBounds(const DialogTemplate& dialog);

}  // namespace plat::resfmt
