// The handheld installer's contract with an application's setup library: the four hooks it looks up by name
// and calls around installing and removing the application, with their argument lists and results.
#pragma once

#include <cstdint>

extern "C" {

using SetupWindow = void*;         // the installer's window, owner of anything a hook shows
using SetupFlag = std::int32_t;    // 0 no, anything else yes
using SetupCount = std::uint16_t;  // how many items of one kind the installer failed to put in place

// What the two initialisation hooks answer: go on, or leave everything as it is.
constexpr std::int32_t SetupContinue = 0;
constexpr std::int32_t SetupCancel = 1;
// What the two completion hooks answer: done, or (after installing) take the installation back.
constexpr std::int32_t SetupDone = 0;
constexpr std::int32_t SetupUndo = 1;

// Before the files are installed. `firstCall` is set the first time within one installation, `reinstalling` when
// the application is installed already; `installDir` is the folder the files go to.
std::int32_t Install_Init(SetupWindow owner, SetupFlag firstCall, SetupFlag reinstalling, const char16_t* installDir);
// After the files are installed, with the counts of what could not be created.
std::int32_t Install_Exit(SetupWindow owner, const char16_t* installDir, SetupCount failedFolders,
                          SetupCount failedFiles, SetupCount failedKeys, SetupCount failedValues,
                          SetupCount failedShortcuts);
// Before the installed files are removed.
std::int32_t Uninstall_Init(SetupWindow owner, const char16_t* installDir);
// After the installed files are removed.
std::int32_t Uninstall_Exit(SetupWindow owner);

using InstallInitHook = decltype(&Install_Init);
using InstallExitHook = decltype(&Install_Exit);
using UninstallInitHook = decltype(&Uninstall_Init);
using UninstallExitHook = decltype(&Uninstall_Exit);

}  // extern "C"
