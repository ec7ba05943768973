// The game's setup library, loaded by full path, with its four hooks.
#pragma once

#include <filesystem>
#include <string>

#include "platform/setup_hooks.h"

namespace installer {

class SetupLibrary {
public:
    // Loads the library and looks up every hook; false with a one-line reason when either fails.
    bool load(const std::filesystem::path& file, std::string& error);
    ~SetupLibrary();
    SetupLibrary() = default;
    SetupLibrary(const SetupLibrary&) = delete;
    SetupLibrary& operator=(const SetupLibrary&) = delete;

    InstallInitHook installInit = nullptr;
    InstallExitHook installExit = nullptr;
    UninstallInitHook uninstallInit = nullptr;
    UninstallExitHook uninstallExit = nullptr;

private:
    void* handle_ = nullptr;
};

}  // namespace installer
