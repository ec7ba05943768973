// Files of the device: handheld paths ("\folder\name", backslashes) inside the device root folder on the host.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The host folder that the device's "\" stands for. Set once at start-up.
void setDeviceRoot(const std::filesystem::path& root);
const std::filesystem::path& deviceRoot();
// The root a program takes when it is given none: $QUORBLE_ROOT, else $XDG_DATA_HOME/quorble, else
// ~/.local/share/quorble; empty when none is set. A library loaded into a program (the setup library) carries its
// own copy of these services and finds the program's device this way, so a program given another root names it
// in $QUORBLE_ROOT before it loads one.
std::filesystem::path defaultDeviceRoot();
// The host path of a device path; nothing when it would leave the device root ("..", links) or is malformed.
std::optional<std::filesystem::path> hostPath(std::u16string_view devicePath);

struct File;
// For reading; null when missing, in use or not a regular file (a FIFO or a device is never waited on).
File* openExisting(std::u16string_view devicePath);
File* createAlways(std::u16string_view devicePath);  // for writing a whole new file; null on failure
bool readFile(File* file, void* buffer, std::uint32_t size, std::uint32_t& read);
bool writeFile(File* file, const void* data, std::uint32_t size, std::uint32_t& written);
// A file opened for writing replaces the old one only here, and only when every write went through: false
// when the old file was kept (a failed write, a full disk, a read-only folder).
bool closeFile(File* file);
bool deleteFile(std::u16string_view devicePath);
// Whether the path names a real folder inside the root (not a file, not a link).
bool isDirectory(std::u16string_view devicePath);
// Makes a folder inside the root (its parent must exist); true when it is a real folder afterwards.
bool createDirectory(std::u16string_view devicePath);

struct FindData {
    std::u16string name;  // without its folder
};
struct FindHandle;
// Pattern: a folder and a name with `*` wildcards, e.g. "\Program Files\Quorble\mui.*.dll".
FindHandle* findFirstFile(std::u16string_view pattern, FindData& out);  // null when nothing matches
bool findNextFile(FindHandle* handle, FindData& out);
void findClose(FindHandle* handle);

// The native name of a language, as a menu item shows it ("Deutsch" for 0x0407, "Français" for 0x040C); false
// (and `out` untouched) when the locale id is unknown.
bool nativeLanguageName(std::uint32_t lcid, std::u16string& out);

}  // namespace plat
