// The single-instance socket: a server thread answering FIND and RAISE, and the client a second copy uses.
#include "platform/core/instance.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/core/kernel.h"
#include "platform/core/utf.h"
#include "platform/core/window_ops.h"

namespace plat::core {
namespace {

// Counted in bytes without the newline. readLine may buffer a little past it, since it takes up to
// 256 bytes at a time, but never returns a longer line.
constexpr std::size_t MaxRequest = 1024;
constexpr int TimeoutSeconds = 2;

// False for an empty path or one that leaves no room for the terminating zero: with Linux's
// 108-byte sun_path the longest accepted path is 107 bytes.
bool fillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

void setTimeouts(int fd) {
    timeval tv{};
    tv.tv_sec = TimeoutSeconds;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int connectTo(const std::string& path) {
    sockaddr_un addr{};
    if (!fillAddress(path, addr)) return -1;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // close may overwrite errno, and InstanceServer::start reads it after a failed probe to
        // tell a dead socket (ECONNREFUSED) from other failures.
        const int error = errno;
        close(fd);
        errno = error;
        return -1;
    }
    // Only a copy run by this same user is believed.
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    setTimeouts(fd);
    return fd;
}

bool sendAll(int fd, const std::string& text) {
    std::size_t sent = 0;
    while (sent < text.size()) {
        // send may take only part of the text, hence the loop. MSG_NOSIGNAL turns a peer that has
        // hung up into an error return; otherwise SIGPIPE would end the process by default.
        const ssize_t n = send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += std::size_t(n);
    }
    return true;
}

// Reads one line of at most `limit` bytes; nothing when it is longer, cut short or too slow.
std::optional<std::string> readLine(int fd, std::size_t limit) {
    std::string line;
    char buffer[256];
    while (line.size() <= limit) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return std::nullopt;
        line.append(buffer, std::size_t(n));
        const auto end = line.find('\n');
        if (end != std::string::npos) {
            // A chunk can carry the newline past the limit, so its position is checked too. With a
            // limit of 8, a newline at index 8 ends an accepted 8-byte line and one at index 9 is
            // refused. Bytes after the newline are dropped, so a connection carries one line each
            // way.
            if (end > limit) return std::nullopt;
            line.resize(end);
            return line;
        }
    }
    return std::nullopt;
}

// Tab separates the fields of a request and newline ends it, so neither may occur inside a field.
// The size is in UTF-8 bytes, not characters.
bool fieldOk(const std::string& s) { return s.size() <= 512 && s.find_first_of("\t\n") == std::string::npos; }

std::uint64_t fnv1a(const std::string& s) {
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : s) {
        // The cast keeps bytes from 0x80 up from being sign-extended where char is signed, which
        // would change all the upper bits of the hash.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ULL;
    }
    return h;
}

}  // namespace

bool isPrivateFolder(const std::string& folder, bool create) {
    if (folder.empty() || folder.front() != '/') return false;
    // The result is ignored on purpose: the folder may already exist, and the lstat check below
    // decides either way. A mode of 0755 passes, 0775 does not.
    if (create) mkdir(folder.c_str(), 0700);
    struct stat st{};
    // lstat: a link, even to a good folder, could be turned elsewhere by whoever owns it.
    return lstat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string instanceSocketPath(const std::filesystem::path& root) {
    std::error_code ec;
    // Resolves links and relative parts, so different spellings of one root give the same socket
    // name. The tail of the path need not exist.
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(root, ec);
    if (ec || canonical.empty()) return {};
    char name[48];
    std::snprintf(name, sizeof name, "/quorble-%016llx.sock", static_cast<unsigned long long>(fnv1a(canonical.string())));
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string ownFolder = "/tmp/quorble-" + std::to_string(getuid());
    // An unset runtime folder becomes an empty string, which isPrivateFolder refuses, so the
    // choice falls to the second candidate.
    const std::string candidates[2] = {runtime != nullptr ? runtime : "", ownFolder};
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string path = candidates[i] + name;
        // Only the folder of our own is made: the runtime folder belongs to the session.
        if (path.size() < sizeof(sockaddr_un::sun_path) && isPrivateFolder(candidates[i], i == 1)) return path;
    }
    std::fprintf(stderr, "quorble: %s is not a folder only this user can write; other copies are not looked for\n",
                 ownFolder.c_str());
    return {};
}

// True only for a reply of exactly "1". A refused field, a failed connection, a timeout and a
// plain no all come back as false.
bool askOtherCopy(const std::string& socketPath, InstanceRequest request, std::u16string_view className,
                  std::u16string_view title) {
    const std::string cls = utf16ToUtf8(className), ttl = utf16ToUtf8(title);
    if (!fieldOk(cls) || !fieldOk(ttl)) return false;
    const int fd = connectTo(socketPath);
    if (fd < 0) return false;
    const std::string line = std::string(request == InstanceRequest::Find ? "FIND" : "RAISE") + "\t" + cls + "\t" + ttl + "\n";
    bool yes = false;
    if (sendAll(fd, line)) {
        const auto reply = readLine(fd, 8);
        yes = reply && *reply == "1";
    }
    close(fd);
    return yes;
}

bool InstanceServer::start(Kernel* kernel, const std::string& socketPath) {
    sockaddr_un addr{};
    if (!kernel || !fillAddress(socketPath, addr)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    fchmod(fd, 0600);  // the socket file is created with these permissions on Linux
    if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        // Taken before the probe, whose own calls overwrite errno.
        const bool inUse = errno == EADDRINUSE;
        const int probe = inUse ? connectTo(socketPath) : -1;
        // Address in use but connection refused means the socket file exists and nobody listens on
        // it. Only then is the file removed and bind tried again.
        const bool refused = probe < 0 && errno == ECONNREFUSED;
        struct stat st{};
        if (probe >= 0) close(probe);
        if (!inUse || !refused || lstat(socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
            // A live copy serves this root, or the name is not a stale socket left by one.
            close(fd);
            return false;
        }
        unlink(socketPath.c_str());
        if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            return false;
        }
    }
    chmod(socketPath.c_str(), 0600);
    struct stat st{};
    if (listen(fd, 8) != 0 || stat(socketPath.c_str(), &st) != 0 || pipe2(wake_, O_CLOEXEC) != 0) {
        close(fd);
        unlink(socketPath.c_str());
        return false;
    }
    kernel_ = kernel;
    path_ = socketPath;
    listen_ = fd;
    // The file's identity is remembered so that stop removes the path only while it still names
    // this socket, not one another copy has since put there.
    device_ = st.st_dev;
    inode_ = st.st_ino;
    // Started last, because serve reads listen_, wake_ and kernel_ without a lock.
    thread_ = std::thread([this] { serve(); });
    return true;
}

// Must not be called with the kernel's mutex held: the join would wait for a thread that may
// itself be waiting for that mutex in answer. Does nothing if the server never started or has
// already stopped.
void InstanceServer::stop() {
    if (!thread_.joinable()) return;
    const char byte = 'x';
    if (write(wake_[1], &byte, 1) < 0) {
        // The pipe cannot be full with one byte; the thread also ends when the listener closes.
    }
    // The descriptors are closed only after the join, as the thread polls them until it returns.
    thread_.join();
    close(listen_);
    close(wake_[0]);
    close(wake_[1]);
    listen_ = wake_[0] = wake_[1] = -1;
    struct stat st{};
    if (stat(path_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) unlink(path_.c_str());
}

void InstanceServer::serve() {
    pollfd fds[2] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    while (true) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked before the listener, so a stop wins over waiting connections.
        if (fds[1].revents) return;
        if (fds[0].revents & POLLIN) {
            const int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                // Clients are answered one after another on this thread; the socket timeouts keep
                // a silent one from blocking the rest for good.
                answer(c);
                close(c);
            }
        }
    }
}

// A malformed request gets no reply: the connection just closes, which askOtherCopy reads as
// false.
void InstanceServer::answer(int c) {
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(c, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != getuid()) return;
    setTimeouts(c);
    const auto line = readLine(c, MaxRequest);
    if (!line) return;
    const auto tab1 = line->find('\t');
    const auto tab2 = tab1 == std::string::npos ? std::string::npos : line->find('\t', tab1 + 1);
    // Exactly two tabs are required. In "RAISE\tMain\tGame" they are at 5 and 10, so the class is
    // the 4 bytes from 6 and the title starts at 11.
    if (tab2 == std::string::npos || line->find('\t', tab2 + 1) != std::string::npos) return;
    const std::string verb = line->substr(0, tab1);
    if (verb != "FIND" && verb != "RAISE") return;
    const std::u16string cls = utf8ToUtf16(line->substr(tab1 + 1, tab2 - tab1 - 1));
    const std::u16string title = utf8ToUtf16(line->substr(tab2 + 1));
    bool found = false;
    {
        Lock lock(kernel_->mutex);
        for (auto& w : kernel_->windows) {
            if (w->isChild() || w->remote || w->destroying) continue;
            // An empty class or title matches any window. Windows are in creation order, so the
            // oldest match is taken.
            if ((cls.empty() || w->windowClass.name == cls) && (title.empty() || w->title == title)) {
                found = true;
                if (verb == "RAISE") {
                    activate(*kernel_, w.get());
                    if (kernel_->raiseDesktopWindow) kernel_->raiseDesktopWindow();
                }
                break;
            }
        }
    }
    // Sent after the lock is released, so a slow client cannot hold up the device threads.
    sendAll(c, found ? "1\n" : "0\n");
}

}  // namespace plat::core
