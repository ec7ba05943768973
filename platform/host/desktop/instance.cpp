// The single-instance rule: the root's lock, a server thread answering FIND, RAISE and SHOWN, and the client a
// later start uses, every wait of which ends by a deadline.
#include "platform/host/desktop/instance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/kernel.h"
#include "platform/core/utf.h"
#include "platform/core/window_ops.h"
#include "platform/data/root_lock.h"

namespace plat::core {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t MaxRequest = 1024;
// The server gives a client this long for its line: one that connects and says nothing holds up the others.
constexpr std::chrono::milliseconds ClientLimit{1000};
constexpr std::chrono::milliseconds RetryPause{50};
constexpr int Backlog = 64;  // many copies may start at once and all ask
// How long a holder may take to note where it answers: it does so right after taking the lock.
constexpr std::chrono::milliseconds NoteLimit{4000};

bool fillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Waits until fd is ready for `events`; false once the deadline has passed.
bool waitReady(int fd, short events, Clock::time_point deadline) {
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int r = poll(&p, 1, int(left));
        if (r > 0) return true;  // ready, or an error the next call reports
        if (r < 0 && errno != EINTR) return false;
    }
}

// A connection to the socket, made without blocking: a listener that never accepts fills its queue, and then
// a blocking connect would wait for ever.
int connectTo(const std::string& path, Clock::time_point deadline) {
    sockaddr_un addr{};
    if (!fillAddress(path, addr)) return -1;
    while (true) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) return -1;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0) {
            // Only a copy run by this same user is believed.
            ucred peer{};
            socklen_t size = sizeof peer;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
                close(fd);
                return -1;
            }
            return fd;
        }
        const int error = errno;
        close(fd);
        // A full queue: the other side may still take it up before the deadline.
        if ((error != EAGAIN && error != EINTR) || Clock::now() + RetryPause >= deadline) return -1;
        std::this_thread::sleep_for(RetryPause);
    }
}

bool sendAll(int fd, const std::string& text, Clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += std::size_t(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitReady(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Reads one line of at most `limit` bytes; nothing when it is longer, cut short or too slow.
std::optional<std::string> readLine(int fd, std::size_t limit, Clock::time_point deadline) {
    std::string line;
    char buffer[256];
    while (line.size() <= limit) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            if (!waitReady(fd, POLLIN, deadline)) return std::nullopt;
            continue;
        }
        if (n <= 0) return std::nullopt;
        line.append(buffer, std::size_t(n));
        const auto end = line.find('\n');
        if (end != std::string::npos) {
            if (end > limit) return std::nullopt;
            line.resize(end);
            return line;
        }
    }
    return std::nullopt;
}

bool fieldOk(const std::string& s) { return s.size() <= 512 && s.find_first_of("\t\n") == std::string::npos; }

std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

// Where folders of our own go when the session has no runtime folder: $TMPDIR, else /tmp.
std::string temporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp != nullptr && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

const char* verbOf(InstanceRequest request) {
    switch (request) {
    case InstanceRequest::Find: return "FIND";
    case InstanceRequest::Raise: return "RAISE";
    case InstanceRequest::Shown: return "SHOWN";
    }
    return "FIND";
}

}  // namespace

struct InstanceServer::State {
    bool serveOn(const std::string& socketPath);
    bool listenSomewhere(const std::filesystem::path& root);
    void serve();
    void answer(int connection);

    Kernel* kernel = nullptr;
    plat::RootLock rootLock;
    std::string path;
    std::string madeFolder;  // a folder of our own made for the socket, removed with it
    std::string other;
    int listener = -1;
    int wake[2] = {-1, -1};
    dev_t device = 0;
    ino_t inode = 0;
    std::thread thread;
};

InstanceServer::InstanceServer() : state_(std::make_unique<State>()) {}

InstanceServer::~InstanceServer() { stop(); }

const std::string& InstanceServer::otherSocket() const { return state_->other; }

bool isPrivateFolder(const std::string& folder, bool create) {
    if (folder.empty() || folder.front() != '/') return false;
    if (create) mkdir(folder.c_str(), 0700);
    struct stat st{};
    // lstat: a link, even to a good folder, could be turned elsewhere by whoever owns it.
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string instanceSocketPath(const std::filesystem::path& root) {
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(root, ec);
    if (ec || canonical.empty()) return {};
    char name[48];
    std::snprintf(name, sizeof name, "/quorble-%016llx.sock", static_cast<unsigned long long>(fnv1a(canonical.string())));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string ownFolder = temporaryBase() + "/quorble-" + std::to_string(getuid());
    const std::string candidates[2] = {runtime != nullptr ? runtime : "", ownFolder};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string path = candidates[i] + name;
        // Only the folder of our own is made: the runtime folder belongs to the session.
        if (path.size() < sizeof(sockaddr_un::sun_path) && isPrivateFolder(candidates[i], i == 1)) return path;
    }
    return {};
}

InstanceAnswer askOtherCopy(const std::string& socketPath, InstanceRequest request, std::u16string_view className,
                            std::u16string_view title) {
    const std::string cls = utf16ToUtf8(className), ttl = utf16ToUtf8(title);
    if (!fieldOk(cls) || !fieldOk(ttl)) return InstanceAnswer::No;
    const auto deadline = Clock::now() + AnswerLimit;
    const int fd = connectTo(socketPath, deadline);
    if (fd < 0) return InstanceAnswer::Silent;
    const std::string line = std::string(verbOf(request)) + "\t" + cls + "\t" + ttl + "\n";
    std::optional<std::string> reply;
    if (sendAll(fd, line, deadline)) reply = readLine(fd, 8, deadline);
    close(fd);
    if (!reply) return InstanceAnswer::Silent;
    return *reply == "1" ? InstanceAnswer::Yes : InstanceAnswer::No;
}

bool waitForOtherCopy(const std::string& socketPath, InstanceRequest request, std::u16string_view className,
                      std::u16string_view title) {
    const auto start = Clock::now();
    auto lastAnswer = start;
    while (true) {
        const InstanceAnswer answer = askOtherCopy(socketPath, request, className, title);
        if (answer == InstanceAnswer::Yes) return true;
        const auto now = Clock::now();
        if (answer == InstanceAnswer::No) lastAnswer = now;
        if (now - lastAnswer >= AnswerLimit || now - start >= WindowLimit) return false;
        std::this_thread::sleep_for(RetryPause);
    }
}

void endAsSecondCopy() {
    std::fprintf(stderr, "quorble: the copy already running on this device root no longer answers; this one ends\n");
    std::fflush(stderr);
    std::_Exit(1);
}

InstanceServer::Start InstanceServer::start(Kernel* kernel, const std::filesystem::path& root) {
    if (!kernel) return Start::Alone;
    state_->kernel = kernel;
    const auto begun = Clock::now();
    // Until the holder has written its note it is still coming up (a loaded machine may take seconds); from
    // then on, silence for AnswerLimit means it does not answer.
    std::optional<Clock::time_point> lastAnswer;
    std::string error;
    while (true) {
        switch (state_->rootLock.tryTake(root, error)) {
        case plat::RootLock::State::Held:
            if (!state_->listenSomewhere(root)) {
                std::fprintf(stderr, "quorble: cannot make the socket through which a second copy finds this one; "
                                     "starting another copy on this device root will fail\n");
            }
            return Start::Serving;
        case plat::RootLock::State::Unavailable:
            std::fprintf(stderr, "quorble: %s; other copies on this device root are not looked for\n", error.c_str());
            return Start::Alone;
        case plat::RootLock::State::Busy:
            break;
        }
        // Another copy holds the root. Its note names its socket once it listens there; it is ready for us once
        // it shows a window, so that the program's own search finds it.
        const std::string note = state_->rootLock.readNote();
        if (!note.empty()) {
            if (!lastAnswer) lastAnswer = Clock::now();
            const InstanceAnswer answer = askOtherCopy(note, InstanceRequest::Shown, u"", u"");
            if (answer == InstanceAnswer::Yes) {
                state_->other = note;
                return Start::OtherCopy;
            }
            if (answer == InstanceAnswer::No) lastAnswer = Clock::now();
        }
        const auto now = Clock::now();
        const bool silent = lastAnswer ? now - *lastAnswer >= AnswerLimit : now - begun >= NoteLimit;
        if (silent || now - begun >= WindowLimit) {
            std::fprintf(stderr, "quorble: another copy on the device root %s does not answer; this one ends\n",
                         root.c_str());
            return Start::NoAnswer;
        }
        std::this_thread::sleep_for(RetryPause);
    }
}

// The preferred socket, else one in a folder made now, which no one else can have made first.
bool InstanceServer::State::listenSomewhere(const std::filesystem::path& root) {
    const std::string preferred = instanceSocketPath(root);
    bool listening = !preferred.empty() && serveOn(preferred);
    if (!listening) {
        std::string pattern = temporaryBase() + "/quorble-" + std::to_string(getuid()) + "-XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            madeFolder = pattern;
            listening = serveOn(madeFolder + "/quorble.sock");
            if (!listening) {
                rmdir(madeFolder.c_str());
                madeFolder.clear();
            }
        }
    }
    // Written once it listens: a start that reads the note can ask at once.
    return listening && rootLock.writeNote(path);
}

bool InstanceServer::State::serveOn(const std::string& socketPath) {
    sockaddr_un addr{};
    if (!fillAddress(socketPath, addr)) return false;
    struct stat st{};
    if (lstat(socketPath.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            std::fprintf(stderr, "quorble: %s is not a socket; this copy answers through another one\n",
                         socketPath.c_str());
            return false;
        }
        // We hold the root: a socket by its name is one left by a copy that ended without clearing it.
        unlink(socketPath.c_str());
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    fchmod(fd, 0600);  // the socket file is created with these permissions on Linux
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    chmod(socketPath.c_str(), 0600);
    if (listen(fd, Backlog) != 0 || stat(socketPath.c_str(), &st) != 0 || pipe2(wake, O_CLOEXEC) != 0) {
        close(fd);
        unlink(socketPath.c_str());
        return false;
    }
    path = socketPath;
    listener = fd;
    device = st.st_dev;
    inode = st.st_ino;
    thread = std::thread([this] { serve(); });
    return true;
}

void InstanceServer::stop() {
    State& s = *state_;
    if (s.thread.joinable()) {
        const char byte = 'x';
        if (write(s.wake[1], &byte, 1) < 0) {
            // The pipe cannot be full with one byte; the thread also ends when the listener closes.
        }
        s.thread.join();
        close(s.listener);
        close(s.wake[0]);
        close(s.wake[1]);
        s.listener = s.wake[0] = s.wake[1] = -1;
        struct stat st{};
        if (stat(s.path.c_str(), &st) == 0 && st.st_dev == s.device && st.st_ino == s.inode) unlink(s.path.c_str());
        if (!s.madeFolder.empty()) rmdir(s.madeFolder.c_str());
        s.madeFolder.clear();
    }
    // Given back last: a start that takes it next finds no socket of ours in its way.
    s.rootLock.release();
}

void InstanceServer::State::serve() {
    pthread_setname_np(pthread_self(), "copy server");
    pollfd fds[2] = {{listener, POLLIN, 0}, {wake[0], POLLIN, 0}};
    while (true) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const int c = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (c >= 0) {
                answer(c);
                close(c);
            }
        }
    }
}

void InstanceServer::State::answer(int c) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) return;
    const auto deadline = Clock::now() + ClientLimit;
    const auto line = readLine(c, MaxRequest, deadline);
    if (!line) return;
    const auto tab1 = line->find('\t');
    const auto tab2 = tab1 == std::string::npos ? std::string::npos : line->find('\t', tab1 + 1);
    if (tab2 == std::string::npos || line->find('\t', tab2 + 1) != std::string::npos) return;
    const std::string verb = line->substr(0, tab1);
    if (verb != "FIND" && verb != "RAISE" && verb != "SHOWN") return;
    const std::u16string cls = utf8ToUtf16(line->substr(tab1 + 1, tab2 - tab1 - 1));
    const std::u16string title = utf8ToUtf16(line->substr(tab2 + 1));
    bool found = false;
    {
        Lock lock(kernel->mutex);
        for (auto& w : kernel->windows) {
            if (w->isChild() || w->remote || w->destroying) continue;
            if (verb == "SHOWN") {
                found = (w->style & StyleVisible) != 0;
                if (found) break;
                continue;
            }
            if ((cls.empty() || w->windowClass.name == cls) && (title.empty() || w->title == title)) {
                found = true;
                if (verb == "RAISE") {
                    activate(*kernel, w.get());
                    if (kernel->raiseDesktopWindow) kernel->raiseDesktopWindow();
                }
                break;
            }
        }
    }
    sendAll(c, found ? "1\n" : "0\n", deadline);
}

}  // namespace plat::core
