// Finding the setup library and the packs beside the program, installed or in the build tree.
#include "tools/install/locations.h"

#ifndef QUORBLE_BIN_TO_SETUP
#define QUORBLE_BIN_TO_SETUP "../lib/quorble/libquorble-setup.so"
#endif
#ifndef QUORBLE_BIN_TO_PACKS
#define QUORBLE_BIN_TO_PACKS "../share/quorble/packs"
#endif

namespace fs = std::filesystem;

namespace installer {

namespace {

constexpr int BuildTreeDepth = 4;  // how far above the program the build folder may lie

fs::path normal(const fs::path& p) { return p.lexically_normal(); }

}  // namespace

fs::path runningProgram() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : self;
}

Sources findSources(const fs::path& program) {
    const fs::path folder = program.parent_path();
    const Sources installed{normal(folder / QUORBLE_BIN_TO_PACKS), normal(folder / QUORBLE_BIN_TO_SETUP)};
    std::error_code ec;
    if (fs::is_regular_file(installed.setupLibrary, ec)) return installed;
    fs::path build = folder;
    for (int level = 0; level < BuildTreeDepth && !build.empty(); ++level, build = build.parent_path()) {
        if (fs::is_regular_file(build / "CMakeCache.txt", ec)) {
            return Sources{build / "packs", build / "setup" / "libquorble-setup.so"};
        }
        if (build == build.root_path()) break;
    }
    return installed;
}

bool runsInstalled(const fs::path& program) {
    std::error_code ec;
    return fs::is_regular_file(normal(program.parent_path() / QUORBLE_BIN_TO_SETUP), ec);
}

}  // namespace installer
