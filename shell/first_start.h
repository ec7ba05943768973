// The game's first start on a device: it installs itself there, as the handheld's installer would have.
#pragma once

#include <filesystem>

// When the program runs from an installed tree and the device at `root` (made when missing) has no "InstallDir"
// recorded, installs the game into it through the installer: its language packs, the record of its folder and
// the setup library's hooks, all found beside the running program. In the build tree scripts/play and the tests
// set their devices up themselves. Runs before the device starts, on the only thread; reports failures on
// standard error and leaves the game to start with what is in place (its built-in texts at worst).
void installOnFirstStart(const std::filesystem::path& root);
