// One copy of the program per device root, across processes.
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "core_test_support.h"
#include "platform/core/instance.h"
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
    EXPECT_FALSE(std::filesystem::exists(core::instanceSocketPath(root))) << "the socket goes with its copy";
}

TEST(SingleInstance, ASocketLeftByACopyThatDiedIsClearedAway) {
    core_test::TempFolder folder;
    const auto root = folder.path() / "root";
    std::filesystem::create_directories(root);
    const auto socketPath = core::instanceSocketPath(root);
    ASSERT_FALSE(socketPath.empty());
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

// Binds a listening socket at path; -1 on failure.
int listenAt(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (fd < 0 || bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) return -1;
    return fd;
}

TEST(SingleInstance, TheSocketLivesInAPrivateFolderNamedFromTheRootAsResolved) {
    core_test::TempFolder folder;
    const auto runtime = folder.path() / "runtime";
    std::filesystem::create_directories(folder.path() / "deep" / "root");
    std::filesystem::create_directory_symlink(folder.path() / "deep" / "root", folder.path() / "alias");
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    const std::string path = core::instanceSocketPath(folder.path() / "deep" / "root");
    EXPECT_EQ(path.rfind(runtime.string() + "/quorble-", 0), 0u) << path;
    // Two spellings of one root are one device: a second copy by the other spelling must find the first.
    EXPECT_EQ(core::instanceSocketPath(folder.path() / "alias"), path);
    EXPECT_EQ(core::instanceSocketPath(folder.path() / "deep" / ".." / "deep" / "root"), path);
    EXPECT_NE(core::instanceSocketPath(folder.path() / "other"), path);

    // A runtime folder others may write to is not used: the private folder under /tmp is.
    chmod(runtime.c_str(), 0777);
    const std::string fallback = core::instanceSocketPath(folder.path() / "deep" / "root");
    const std::string privateFolder = "/tmp/quorble-" + std::to_string(getuid());
    EXPECT_EQ(fallback.rfind(privateFolder + "/quorble-", 0), 0u) << fallback;
    struct stat st{};
    ASSERT_EQ(lstat(privateFolder.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // So is a runtime folder whose path leaves no room for the socket's name.
    const auto deepRuntime = folder.path() / std::string(100, 'r');
    ASSERT_EQ(mkdir(deepRuntime.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", deepRuntime.c_str(), 1);
    EXPECT_EQ(core::instanceSocketPath(folder.path() / "deep" / "root"), fallback);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(SingleInstance, OnlyAFolderOfThisUserThatNoOneElseWritesIsPrivate) {
    core_test::TempFolder folder;
    const auto make = [&](const char* name, mode_t mode) {
        const auto path = folder.path() / name;
        mkdir(path.c_str(), mode);
        chmod(path.c_str(), mode);
        return path.string();
    };
    EXPECT_TRUE(core::isPrivateFolder(make("mine", 0700), false));
    EXPECT_TRUE(core::isPrivateFolder(make("readable", 0755), false));
    EXPECT_FALSE(core::isPrivateFolder(make("group-writable", 0770), false));
    EXPECT_FALSE(core::isPrivateFolder(make("shared", 01777), false));
    std::filesystem::create_directory_symlink(folder.path() / "mine", folder.path() / "link");
    EXPECT_FALSE(core::isPrivateFolder((folder.path() / "link").string(), false));
    EXPECT_FALSE(core::isPrivateFolder((folder.path() / "missing").string(), false));
    EXPECT_TRUE(core::isPrivateFolder((folder.path() / "made").string(), true));
    EXPECT_FALSE(core::isPrivateFolder("relative", true));
    const std::string theirs = make("theirs", 0700);
    if (getuid() == 0 && chown(theirs.c_str(), 4242, 4242) == 0) {
        EXPECT_FALSE(core::isPrivateFolder(theirs, false));
    }
}

TEST(SingleInstance, AnAnswerFromAnotherUserIsNotBelieved) {
    if (getuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    core_test::TempFolder folder;
    chmod(folder.path().c_str(), 0777);
    const std::string path = (folder.path() / "s.sock").string();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Another local user who got to the name first and says yes to everything.
        if (setgid(4242) != 0 || setuid(4242) != 0) _exit(1);
        const int fd = listenAt(path);
        if (fd < 0) _exit(1);
        if (write(ready[1], "r", 1) != 1) _exit(1);
        for (int i = 0; i < 2; ++i) {
            const int c = accept(fd, nullptr, nullptr);
            if (c < 0) _exit(1);
            char buffer[256];
            if (read(c, buffer, sizeof buffer) < 0 || write(c, "1\n", 2) != 2) {
            }
            close(c);
        }
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_FALSE(core::askOtherCopy(path, core::InstanceRequest::Find, u"Quorble", u"Quorble"));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
