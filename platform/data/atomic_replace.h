// Replacing a file in one step: the new bytes go to a temporary file beside it, which is flushed to the disk
// and renamed over the old file, and the folder is flushed, so a crash at any moment leaves the old file or
// the new one, never a mix and never nothing.
#pragma once

#include <string>

#include "platform/data/unique_fd.h"

namespace plat {

struct Replacement {
    UniqueFd folder;        // the folder both names live in
    std::string name;       // the file being replaced
    std::string temporary;  // "<name>~<6 letters or digits><the name's extension>"
    UniqueFd file;          // the temporary file, open for writing
};

// Creates the temporary file for `name` in `folder`. Its name keeps the extension, so the uninstaller's
// "*.dat" also takes a stray one. False with errno set when it cannot be made.
bool beginReplacement(UniqueFd folder, const std::string& name, Replacement& out);
// Flushes and renames the temporary over the file. On failure the temporary is removed, the old file stays
// as it was, and errno says why. Temporaries left by an earlier crash are cleared away on success.
bool commitReplacement(Replacement& replacement);
// Drops the temporary; the old file stays as it was.
void abandonReplacement(Replacement& replacement);

// Whether `entry` is a temporary that a replacement of `name` makes.
bool isTemporaryFor(const std::string& name, const std::string& entry);

}  // namespace plat
