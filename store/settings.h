// The registry settings: the program's keys, the chosen language, and the installer's record of the folder.
#pragma once

#include <cstdint>
#include <string>

// Creates (or opens) "SOFTWARE\Brellix" and "SOFTWARE\Brellix\Quorble"; failures are ignored.
void createSettingsKeys();
// The value "Lang": true with the LCID when the key opened (0 when the value is missing).
bool readLanguageSetting(std::int32_t& lcid);
void writeLanguageSetting(std::int32_t lcid);
// Whether "Lang" is recorded at all: a device on which no language was ever chosen has none.
bool languageRecorded();
// The installation folder the installer recorded; empty when missing (the files then go to the root).
std::u16string readInstallDir();
// The folder the data files go to: "InstallDir" when it names a folder in the device (the game's own folder,
// when it is gone, is made again); else the root, as when nothing is recorded, said once on standard error.
std::u16string dataFolder();
