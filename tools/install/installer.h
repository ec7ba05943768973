// Installing the game into a device and removing it again, as the handheld's installer did: the game's folder
// "\Program Files\Quorble" with its language packs, the installer's registry record of the folder, and the
// setup library's hooks around both. No window and no SDL: the game may call this on its first start.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/install/locations.h"

namespace installer {

constexpr std::u16string_view GameFolder = u"\\Program Files\\Quorble";

struct Outcome {
    std::vector<std::string> errors;  // one line each; none when everything was done
    bool ok() const { return errors.empty(); }
};

// Installs, or repairs an installation, into the device at `root` (made when missing): the folder, the packs
// of `sources.packs` (none when that folder is missing), the record of "InstallDir", with Install_Init before
// and Install_Exit after. When the folder is first recorded, "scores.dat" and "save.dat" at the device root
// move into it unless it has its own. A repeated run changes nothing that is already in place.
Outcome installGame(const std::filesystem::path& root, const Sources& sources);

// Removes the installation from the device at `root`: Uninstall_Init (the setup library deletes the game's
// data files), then the installed files, the folder when nothing else is left in it, and the installer key,
// then Uninstall_Exit. A file that cannot be removed is reported and the rest still goes.
Outcome removeGame(const std::filesystem::path& root, const std::filesystem::path& setupLibrary);

}  // namespace installer
