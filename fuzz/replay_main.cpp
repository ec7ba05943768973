// Replays saved fuzz inputs through a harness: every file of every folder (or file) named on the command line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/harness.h"

namespace fs = std::filesystem;

namespace {

// Stands in for libFuzzer's engine: main turns each argument into a sorted list of files, and
// replayInput hands each file whole to the one harness linked in. A trap or abort there ends the
// process on the spot, so the final count is printed only if every input came through.
bool replayInput(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t count = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path path(argv[i]);
        std::vector<fs::path> files;
        if (fs::is_directory(path)) {
            for (const auto& entry : fs::directory_iterator(path)) {
                // Only the folder's own files are taken; subfolders are not entered.
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
        } else {
            files.push_back(path);
        }
        std::sort(files.begin(), files.end());  // the same order every run
        if (files.empty()) {
            std::fprintf(stderr, "no inputs in %s\n", path.c_str());
            ok = false;
        }
        for (const auto& file : files) {
            // The call stands left of &&, so files after an unreadable one still run.
            ok = replayInput(file) && ok;
            ++count;
        }
    }
    std::printf("replayed %zu inputs\n", count);
    // Zero inputs is a failure too, so a run without arguments returns 1.
    return ok && count > 0 ? 0 : 1;
}
