// One copy of the program per device root: a Unix-domain socket through which a second copy finds the
// first one's windows and brings it forward. The protocol is one short line each way.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

namespace plat::core {

class Kernel;

enum class InstanceRequest { Find, Raise };

// Whether `folder` is a real folder (not a link) of this user that no one else may write to; `create` makes
// it (0700) first when it is missing.
bool isPrivateFolder(const std::string& folder, bool create);

// The socket of a device root: named from the root's canonical path (so every spelling of one root finds the
// same copy) in a folder only this user can write: $XDG_RUNTIME_DIR, else /tmp/quorble-<uid>. Empty when
// neither is private or the name is too long for a socket address.
std::string instanceSocketPath(const std::filesystem::path& root);

// Asks the copy serving on the socket; false when none answers or it has no such top-level window.
bool askOtherCopy(const std::string& socketPath, InstanceRequest request, std::u16string_view className,
                  std::u16string_view title);

class InstanceServer {
public:
    InstanceServer() = default;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;
    ~InstanceServer() { stop(); }

    // Serves the kernel's windows on the socket unless a live copy already does; false when not serving.
    bool start(Kernel* kernel, const std::string& socketPath);
    void stop();

private:
    void serve();
    void answer(int connection);

    Kernel* kernel_ = nullptr;
    std::string path_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::thread thread_;
};

}  // namespace plat::core
