// The installer's record of the files it put into the game's folder, kept in the device, so that a removal
// takes exactly those and nothing the player or the game put there.
#pragma once

#include <optional>
#include <set>
#include <string>

namespace installer {

// File names within the game's folder, one a line, UTF-8.
using FileNames = std::set<std::string>;

// Nothing when there is no record; names that could not be a plain file name are left out.
std::optional<FileNames> readInstalledFiles();
bool writeInstalledFiles(const FileNames& names);  // crash-safe; makes the record's folder when missing
bool deleteInstalledFilesRecord();                // true when there is none any more

// A plain name of one file: not empty, no separator or control character, not "." or "..", at most 255 bytes.
bool isPlainFileName(const std::string& name);

}  // namespace installer
