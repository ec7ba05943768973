// The device itself: host options, start-up of the screen (SDL window or headless), and the script driver.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace plat {

// What -h/--help, --help-all or --version asked for: the program prints it and ends.
enum class InfoRequest { None, Help, HelpAll, Version };

struct DeviceOptions {
    bool headless = false;
    bool fast = false;             // headless: virtual time, as fast as possible
    std::int32_t scale = 0;        // 0: the largest whole factor whose height fits 85 % of the desktop
    bool fullscreen = false;
    std::filesystem::path root;    // empty: $QUORBLE_ROOT, else $XDG_DATA_HOME/quorble, else ~/.local/share/quorble
    std::optional<std::uint64_t> startFileTime;  // the device clock's start (100 ns since 1601)
    std::string scriptPath;        // headless: a script of input commands
    InfoRequest info = InfoRequest::None;
};

// Parses the host options (--scale N, --fullscreen, --root DIR, --headless, --script FILE, --clock FILETIME,
// --fast, -h/--help, --help-all, --version). Returns false with a message in `error` for bad options; `exitNow`
// for -h/--help, --help-all and --version, whose request is in `out.info` (nothing is printed here).
bool parseDeviceOptions(int argc, char** argv, DeviceOptions& out, bool& exitNow, std::string& error);

// The option lines of the usage text: the options a player uses, and with `all` a second section with the
// options for testing and scripted runs.
std::string deviceOptionsHelp(bool all);

// Starts the device and runs `program` (the game's entry function) on the device's main thread.
// Returns the process exit code: the program's, or non-zero when the script driver failed.
int runDevice(const DeviceOptions& options, const std::function<int()>& program);

// The game registers what `dump FILE` of the script driver writes (a JSON text).
void setStateDumper(std::function<std::string()> dumper);

}  // namespace plat
