// The device itself: host options, start-up of the screen (SDL window or headless), and the script driver.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace plat {

struct DeviceOptions {
    bool headless = false;
    bool fast = false;             // headless: virtual time, as fast as possible
    std::int32_t scale = 0;        // 0: the largest whole factor that fits the desktop; larger ones are cut to it
    bool fullscreen = false;
    std::filesystem::path root;    // empty: $QUORBLE_ROOT, else $XDG_DATA_HOME/quorble, else ~/.local/share/quorble
    std::optional<std::uint64_t> startFileTime;  // the device clock's start (100 ns since 1601)
    std::string scriptPath;        // headless: a script of input commands
};

// Parses the host options (--scale N, --fullscreen, --root DIR, --headless, --script FILE, --clock FILETIME,
// --fast, --help, --version). Returns false with a message in `error` for bad options; `exitNow` for --help/--version
// after printing.
bool parseDeviceOptions(int argc, char** argv, DeviceOptions& out, bool& exitNow, std::string& error);

// Starts the device and runs `program` (the game's entry function) on the device's main thread.
// Returns the process exit code: the program's, or non-zero when the script driver failed.
int runDevice(const DeviceOptions& options, const std::function<int()>& program);

// The game registers what `dump FILE` of the script driver writes (a JSON text).
void setStateDumper(std::function<std::string()> dumper);

}  // namespace plat
