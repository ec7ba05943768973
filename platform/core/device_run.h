// Running a program on a fresh device: the kernel, the single-instance socket, the main thread and the script
// driver. Shared by the real program's runDevice and by the tests' TestDevice.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "platform/core/kernel.h"
#include "platform/core/script.h"

namespace plat::core {

struct RunSettings {
    KernelConfig kernel;
    std::filesystem::path root;   // where the single-instance socket lives
    bool singleInstance = false;
    const Script* script = nullptr;
    // Runs on the calling thread while the program runs (the desktop window); returns once the device shuts down.
    std::function<void(Kernel*)> host;
};

struct RunResult {
    int exitCode = 0;          // the program's, or the driver's when the script failed
    std::string scriptError;   // empty when the script ran through (and the device did not stall)
    int leftoverThreads = 0;   // device threads the program left running
};

RunResult runProgram(const RunSettings& settings, const std::function<int()>& program);

}  // namespace plat::core
