// The registry settings: the program's keys, the chosen language, and the installer's record of the folder.
#pragma once

#include <cstdint>
#include <string>

// Creates (or opens) "SOFTWARE\Brellix" and "SOFTWARE\Brellix\Quorble"; failures are ignored.
void createSettingsKeys();
// The value "Lang": true with the LCID when the key opened (0 when the value is missing).
bool readLanguageSetting(std::int32_t& lcid);
void writeLanguageSetting(std::int32_t lcid);
// The installation folder the installer recorded; empty when missing (the files then go to the root).
std::u16string readInstallDir();
