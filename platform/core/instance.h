// One copy of the program per device root, which a host keeps to: the desktop host by the root's lock file and a
// socket through which a later start finds the running copy's windows (platform/host/desktop/instance.cpp), the
// browser host by the Web Lock the page takes for its device before the program starts (there the program always
// runs alone).
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace plat::core {

class Kernel;

// Find and Raise name a top-level window by class and title; Shown asks whether any is shown.
enum class InstanceRequest { Find, Raise, Shown };
enum class InstanceAnswer { Yes, No, Silent };

// One exchange with the running copy found at `where` (InstanceServer::otherSocket): Silent when none answers
// within the host's time limit.
InstanceAnswer askOtherCopy(const std::string& where, InstanceRequest request, std::u16string_view className,
                            std::u16string_view title);

// For a start that gave way: asks until the other copy says yes, or stops answering or showing the window within
// the host's limits; true on yes.
bool waitForOtherCopy(const std::string& where, InstanceRequest request, std::u16string_view className,
                      std::u16string_view title);

// A start that gave way and then lost the running copy: says so on standard error and ends the process.
[[noreturn]] void endAsSecondCopy();

class InstanceServer {
public:
    enum class Start {
        Serving,    // this copy holds the root and answers later starts
        OtherCopy,  // another copy holds it and shows a window: hand over to it through otherSocket()
        NoAnswer,   // another copy holds it and does not answer (said on standard error)
        Alone,      // no other copy is looked for: the host keeps to one by itself, or the root cannot be held
    };

    InstanceServer();
    InstanceServer(const InstanceServer&) = delete;
    InstanceServer& operator=(const InstanceServer&) = delete;
    ~InstanceServer();

    // Takes the root for this copy and serves the kernel's windows, or waits (with time limits) for the copy that
    // holds it.
    Start start(Kernel* kernel, const std::filesystem::path& root);
    // Where the copy that holds the root is asked (after OtherCopy).
    const std::string& otherSocket() const;
    void stop();

private:
    struct State;  // the host's own
    std::unique_ptr<State> state_;
};

}  // namespace plat::core
