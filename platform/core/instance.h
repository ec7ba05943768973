// One copy of the program per device root: the root's lock file decides which of any number of starts runs,
// and a Unix-domain socket lets a later start find the running copy's windows and bring it forward. The
// protocol is one short line each way; every wait on the other copy has a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

#include "platform/data/root_lock.h"

namespace plat::core {

class Kernel;

// Find and Raise name a top-level window by class and title; Shown asks whether any is shown.
enum class InstanceRequest { Find, Raise, Shown };
enum class InstanceAnswer { Yes, No, Silent };

// One exchange with the running copy ends within this, whatever that copy does.
constexpr std::chrono::milliseconds AnswerLimit{2000};
// How long a start waits for a running copy that answers but shows no window yet (it is still starting).
constexpr std::chrono::milliseconds WindowLimit{20000};

// Whether `folder` is a real folder (not a link) of this user that no one else may write to; `create` makes
// it (0700) first when it is missing.
bool isPrivateFolder(const std::string& folder, bool create);

// The socket a copy serving a device root prefers: named from the root's canonical path in a folder only
// this user can write: $XDG_RUNTIME_DIR, else $TMPDIR/quorble-<uid> (/tmp without $TMPDIR). Empty when neither
// is private or the name is too long for a socket address (the copy then makes a folder of its own).
std::string instanceSocketPath(const std::filesystem::path& root);

// One exchange with the copy serving on the socket: Silent when none answers within AnswerLimit.
InstanceAnswer askOtherCopy(const std::string& socketPath, InstanceRequest request, std::u16string_view className,
                            std::u16string_view title);

// For a start that gave way: asks until the other copy says yes, stays silent for AnswerLimit, or has said no
// for WindowLimit; true on yes.
bool waitForOtherCopy(const std::string& socketPath, InstanceRequest request, std::u16string_view className,
                      std::u16string_view title);

// A start that gave way and then lost the running copy: says so on standard error and ends the process.
[[noreturn]] void endAsSecondCopy();

class InstanceServer {
public:
    enum class Start {
        Serving,    // this copy holds the root's lock and answers on its socket
        OtherCopy,  // another copy holds it and shows a window: hand over to it through otherSocket()
        NoAnswer,   // another copy holds it and does not answer (said on standard error)
        Alone,      // the lock cannot be had at all (said on standard error): no other copy is looked for
    };

    InstanceServer() = default;
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;
    ~InstanceServer() { stop(); }

    // Takes the root's lock and serves the kernel's windows, or waits (with time limits) for the copy that
    // holds it.
    Start start(Kernel* kernel, const std::filesystem::path& root);
    const std::string& otherSocket() const { return other_; }
    void stop();

private:
    bool serveOn(const std::string& socketPath);
    bool listenSomewhere(const std::filesystem::path& root);
    void serve();
    void answer(int connection);

    Kernel* kernel_ = nullptr;
    plat::RootLock lock_;
    std::string path_;
    std::string madeFolder_;  // a folder of our own made for the socket, removed with it
    std::string other_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    dev_t device_ = 0;
    ino_t inode_ = 0;
    std::thread thread_;
};

}  // namespace plat::core
