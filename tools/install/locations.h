// Where the installer's inputs lie, found from the running program's own file, never from a path fixed at build time.
#pragma once

#include <filesystem>

namespace installer {

struct Sources {
    std::filesystem::path packs;         // the folder of language packs ("mui.*.dll"); may not exist
    std::filesystem::path setupLibrary;  // the setup library, a full path
};

// The running program's file (from /proc/self/exe); empty when it cannot be read.
std::filesystem::path runningProgram();

// Installed: <prefix>/bin/PROGRAM finds <prefix>/<libdir>/quorble/libquorble-setup.so and
// <prefix>/share/quorble/packs. In the build tree (a folder above the program holds CMakeCache.txt):
// <build>/setup/libquorble-setup.so and <build>/packs. The installed places when neither has the library.
Sources findSources(const std::filesystem::path& program);

// True when the program runs from an installed tree: the setup library lies where an install puts it.
bool runsInstalled(const std::filesystem::path& program);

}  // namespace installer
