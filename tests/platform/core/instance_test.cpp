// One copy of the program per device root, across processes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>

#include "core_test_support.h"
#include "platform/host/desktop/instance.h"
#include "platform/core/test_device.h"
#include "platform/data/root_lock.h"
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
    const char* tmp = std::getenv("TMPDIR");
    const std::string privateFolder =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/quorble-" + std::to_string(getuid());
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

// A demo copy started in the background with its own environment; its output goes to a file.
class Copy {
public:
    Copy(const std::string& command, const std::filesystem::path& output)
        : output_(output), started_(std::chrono::steady_clock::now()) {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execl("/bin/sh", "sh", "-c", ("exec env " + command).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    Copy(const Copy&) = delete;
    Copy& operator=(const Copy&) = delete;
    ~Copy() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // Its exit code once it ends within `limit` (-1 when killed by a signal), or nothing when it still runs.
    std::optional<int> waitFor(std::chrono::milliseconds limit) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!ended_) {
            int status = 0;
            const pid_t r = waitpid(pid_, &status, WNOHANG);
            if (r == pid_) {
                ended_ = true;
                code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                lifetime_ = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
            } else if (std::chrono::steady_clock::now() >= deadline) {
                return std::nullopt;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return code_;
    }
    void signal(int number) { kill(pid_, number); }
    // From its start to when it was seen to end.
    std::chrono::milliseconds lifetime() const { return lifetime_; }
    std::string output() const { return core_test::readText(output_); }

private:
    std::filesystem::path output_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int code_ = -1;
    std::chrono::steady_clock::time_point started_;
    std::chrono::milliseconds lifetime_{0};
};

// Everything a copy leaves on the host stays inside `folder`: the root, the runtime folder, temporaries.
std::string demoIn(const std::filesystem::path& folder, const std::string& extra = "") {
    return "XDG_RUNTIME_DIR=" + quoted((folder / "run").string()) + " TMPDIR=" + quoted((folder / "tmp").string()) +
           " " + quoted(core_test::demoProgram()) + " --headless --root " + quoted((folder / "root").string()) + " " + extra;
}

void makeFolders(const std::filesystem::path& folder) {
    for (const char* name : {"run", "tmp", "root"}) mkdir((folder / name).c_str(), 0700);
}

// Waits until a copy holds the root and can be reached (its note in the lock file).
bool waitForHolder(const std::filesystem::path& folder) {
    for (int i = 0; i < 2000; ++i) {
        if (core_test::readText(folder / "root" / "Windows" / "quorble.lock").find('\n') != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// A running copy that stays: a script that waits for a minute (copies of these tests run in real time).
std::string staying(const std::filesystem::path& folder) {
    core_test::writeText(folder / "stay.txt", "wait 60000\nquit\n");
    return "--script " + quoted((folder / "stay.txt").string());
}

TEST(SingleInstance, OfTwentySimultaneousStartsExactlyOneRuns) {
    struct Case {
        const char* name;
        bool staleSocket;
    };
    for (const Case& c : {Case{"a fresh root", false}, Case{"a socket left by a copy that died", true}}) {
        SCOPED_TRACE(c.name);
        core_test::TempFolder folder;
        makeFolders(folder.path());
        if (c.staleSocket) {
            const std::string path = (folder.path() / "run").string() + "/" +
                                     std::filesystem::path(core::instanceSocketPath(folder.path() / "root")).filename().string();
            const int fd = listenAt(path);
            ASSERT_GE(fd, 0);
            close(fd);
        }
        const std::string command = demoIn(folder.path(), staying(folder.path()));
        std::vector<std::unique_ptr<Copy>> copies;
        for (int i = 0; i < 20; ++i)
            copies.push_back(std::make_unique<Copy>(command, folder.path() / ("out" + std::to_string(i))));
        // The copies that give way end; the one that runs stays (its script waits for a minute).
        int ended = 0, gaveWay = 0, handedOver = 0;
        std::vector<bool> done(copies.size(), false);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
        while (ended < 19 && std::chrono::steady_clock::now() < deadline) {
            for (std::size_t i = 0; i < copies.size(); ++i) {
                if (done[i]) continue;
                if (const auto code = copies[i]->waitFor(std::chrono::milliseconds(0))) {
                    done[i] = true;
                    ++ended;
                    // It handed over to the one that runs, or (on a machine so loaded that the running copy
                    // was slow to answer) gave up saying so; it never runs itself.
                    const bool gaveUp = *code == 1 && copies[i]->output().find("does not answer") != std::string::npos;
                    EXPECT_TRUE(*code == 3 || gaveUp) << *code << " " << copies[i]->output();
                    gaveWay += *code == 3 || gaveUp;
                    handedOver += *code == 3;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_EQ(gaveWay, 19);
        RecordProperty(c.staleSocket ? "handedOverWithStaleSocket" : "handedOver", handedOver);
        int running = 0;
        for (auto& copy : copies) running += !copy->waitFor(std::chrono::milliseconds(0)).has_value();
        EXPECT_EQ(running, 1);
    }
}

TEST(SingleInstance, AStartGivesUpOnACopyThatDoesNotAnswer) {
    using namespace std::chrono;
    core_test::TempFolder folder;
    makeFolders(folder.path());
    Copy first(demoIn(folder.path(), staying(folder.path())), folder.path() / "first");
    ASSERT_TRUE(waitForHolder(folder.path())) << first.output();
    {
        // Once a second copy gives way, the first shows its window.
        Copy probe(demoIn(folder.path()), folder.path() / "probe");
        ASSERT_EQ(probe.waitFor(seconds(40)), 3) << probe.output();
    }
    first.signal(SIGSTOP);
    // More starts than the socket's queue holds, all at once: each ends by itself, refusing to run.
    std::vector<std::unique_ptr<Copy>> later;
    for (int i = 0; i < 12; ++i)
        later.push_back(std::make_unique<Copy>(demoIn(folder.path()), folder.path() / ("later" + std::to_string(i))));
    milliseconds longest{0};
    for (auto& copy : later) {
        // The limit here only catches a hang: a start ends about AnswerLimit after it asks, which a loaded
        // machine may stretch.
        const auto code = copy->waitFor(seconds(30));
        ASSERT_TRUE(code.has_value()) << "a later start hangs on the stopped copy";
        EXPECT_EQ(*code, 1) << copy->output();
        EXPECT_NE(copy->output().find("does not answer"), std::string::npos) << copy->output();
        longest = std::max(longest, copy->lifetime());
    }
    RecordProperty("longestLaterStartMs", int(longest.count()));
    first.signal(SIGCONT);
}

TEST(SingleInstance, AStartGivesUpOnAHolderWhoseListenerNeverAccepts) {
    core_test::TempFolder folder;
    makeFolders(folder.path());
    // Someone of this user holds the root and names a socket that never takes a connection up.
    plat::RootLock lock;
    std::string error;
    ASSERT_EQ(lock.tryTake(folder.path() / "root", error), plat::RootLock::State::Held) << error;
    const std::string path = (folder.path() / "run" / "deaf.sock").string();
    const int deaf = listenAt(path);
    ASSERT_GE(deaf, 0);
    ASSERT_TRUE(lock.writeNote(path));
    Copy start(demoIn(folder.path()), folder.path() / "out");
    const auto code = start.waitFor(std::chrono::seconds(30));
    ASSERT_TRUE(code.has_value()) << "the start hangs on a listener that never accepts";
    EXPECT_EQ(*code, 1);
    EXPECT_NE(start.output().find("does not answer"), std::string::npos) << start.output();
    close(deaf);
}

TEST(SingleInstance, WhatStandsInTheSocketsWayIsToldAndTheCheckStillHolds) {
    struct Case {
        const char* name;
        void (*arrange)(const std::filesystem::path& folder);
        const char* told;
    };
    const Case cases[] = {
        // Without a runtime folder, another user made the folder under the temporary folder first (one that
        // others may write stands for it: this user cannot give a folder away).
        {"the temporary folder's name taken by someone else",
         [](const std::filesystem::path& folder) {
             std::filesystem::remove(folder / "run");
             const auto taken = folder / "tmp" / ("quorble-" + std::to_string(getuid()));
             mkdir(taken.c_str(), 0777);
             chmod(taken.c_str(), 0777);
         },
         nullptr},
        {"a file in the socket's place",
         [](const std::filesystem::path& folder) {
             core_test::writeText(core::instanceSocketPath(folder / "root"), "not a socket");
         },
         "is not a socket"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core_test::TempFolder folder;
        makeFolders(folder.path());
        setenv("XDG_RUNTIME_DIR", (folder.path() / "run").c_str(), 1);
        c.arrange(folder.path());
        unsetenv("XDG_RUNTIME_DIR");
        Copy first(demoIn(folder.path(), staying(folder.path())), folder.path() / "first");
        ASSERT_TRUE(waitForHolder(folder.path())) << first.output();
        Copy second(demoIn(folder.path()), folder.path() / "second");
        EXPECT_EQ(second.waitFor(std::chrono::seconds(40)), 3) << second.output() << first.output();
        EXPECT_FALSE(first.waitFor(std::chrono::milliseconds(0)).has_value()) << first.output();
        if (c.told) {
            EXPECT_NE(first.output().find(c.told), std::string::npos) << first.output();
        }
    }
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
    EXPECT_NE(core::askOtherCopy(path, core::InstanceRequest::Find, u"Quorble", u"Quorble"), core::InstanceAnswer::Yes);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
