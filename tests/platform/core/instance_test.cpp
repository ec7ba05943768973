// One copy of the program per device root, across processes.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "core_test_support.h"
#include "platform/core/test_device.h"
#include "platform/window.h"
#include "process_support.h"

using namespace plat;
using core_test::quoted;

namespace {

std::string demoOn(const std::filesystem::path& root, const std::string& extra = "") {
    return quoted(core_test::demoProgram()) + " --headless --fast --root " + quoted(root.string()) + " " + extra;
}

TEST(SingleInstance, ASecondCopyOnTheSameRootBringsTheFirstForwardAndEnds) {
    core_test::TempFolder elsewhere;
    core_test::writeText(elsewhere.path() / "quit.txt", "wait 10\nquit\n");
    test::TestDevice device({true, 133485408000000000ULL, true, {}});
    const auto root = device.root();
    device.run(test::asMain([&] {
        core_test::registerRecordingClasses();
        registerClass(WindowClass{u"QuorbleCoreDemo", 0, nullptr, nullptr, 0, true});
        Window* first = createWindow(u"QuorbleCoreDemo", u"Core Demo", StyleVisible, 0, 26, 240, 294, nullptr, nullptr);
        Window* other = core_test::makeWindow(StyleVisible, {0, 26, 100, 100}, nullptr, u"Other");
        EXPECT_EQ(foregroundWindow(), other);
        // This thread waits for the other process; the device answers it from a thread of its own.
        const auto second = core_test::runShell(demoOn(root));
        EXPECT_EQ(second.exitCode, 3) << second.output;
        EXPECT_EQ(foregroundWindow(), first);
        // A copy on another root is on its own.
        const auto separate =
            core_test::runShell(demoOn(elsewhere.path() / "root", "--script " + quoted((elsewhere.path() / "quit.txt").string())));
        EXPECT_EQ(separate.exitCode, 0) << separate.output;
    }));
    EXPECT_FALSE(std::filesystem::exists(root / ".quorble-instance.sock"));
}

TEST(SingleInstance, ASocketLeftByACopyThatDiedIsClearedAway) {
    core_test::TempFolder folder;
    const auto root = folder.path() / "root";
    std::filesystem::create_directories(root);
    const auto socketPath = (root / ".quorble-instance.sock").string();
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        socketPath.copy(addr.sun_path, sizeof addr.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
        close(fd);  // bound but never listening, like a copy that crashed
    }
    ASSERT_TRUE(std::filesystem::exists(socketPath));
    core_test::writeText(folder.path() / "quit.txt", "wait 10\nquit\n");
    const auto run = core_test::runShell(demoOn(root, "--script " + quoted((folder.path() / "quit.txt").string())));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(std::filesystem::exists(socketPath));
}

}  // namespace
