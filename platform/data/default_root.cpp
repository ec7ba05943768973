// The device root of a program started without one, from the environment.
#include <cstdlib>

#include "platform/files.h"

namespace plat {

std::filesystem::path defaultDeviceRoot() {
    if (const char* root = std::getenv("QUORBLE_ROOT"); root && *root) return root;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) return std::filesystem::path(data) / "quorble";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "quorble";
    return {};
}

}  // namespace plat
