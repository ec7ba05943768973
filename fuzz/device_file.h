// A scratch device folder for the harnesses that read the game's data files, made once per process.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/files.h"

namespace fuzz {

// Gives a harness one fresh temporary folder per process as its device root. The first file put
// there creates the folder, later puts overwrite files by name, and a normal exit removes it all.
inline std::filesystem::path& scratchRoot() {
    static std::filesystem::path root;
    return root;
}

inline void putDeviceFile(const char* name, const std::uint8_t* data, std::size_t size) {
    static const std::filesystem::path root = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "quorble-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        plat::setDeviceRoot(pattern);
        scratchRoot() = pattern;
        // std::atexit takes a plain function, so the handler captures nothing and finds the path
        // through scratchRoot(), whose static was built before this registration and so outlives
        // the handler.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(scratchRoot(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace fuzz
