// The first start's self-install, through the code quorble-install runs.
#include "shell/first_start.h"

#include <cstdio>
#include <system_error>

#include "platform/files.h"
#include "store/settings.h"
#include "tools/install/installer.h"

namespace fs = std::filesystem;

void installOnFirstStart(const fs::path& root) {
    const fs::path program = installer::runningProgram();
    if (root.empty() || !installer::runsInstalled(program)) return;  // the device reports a missing root itself
    std::error_code ec;
    if (fs::is_directory(root, ec)) {
        plat::setDeviceRoot(fs::absolute(root, ec).lexically_normal());
        if (!readInstallDir().empty()) return;  // installed before: later starts leave the device as it is
    }
    const installer::Outcome outcome = installer::installGame(root, installer::findSources(program));
    for (const auto& error : outcome.errors) {
        std::fprintf(stderr, "quorble: installing into %s: %s\n", root.c_str(), error.c_str());
    }
}
