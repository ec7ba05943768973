// Opening, taking and reading the device root's lock file.
#include "platform/data/root_lock.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

namespace plat {
namespace {

constexpr std::size_t MaxNote = 4096;

// The lock file below the root, never through a link: another lock file elsewhere would let two copies run.
int openLockFile(const std::filesystem::path& root, std::string& error) {
    UniqueFd rootFd(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.valid()) {
        error = std::string("cannot open the device root: ") + std::strerror(errno);
        return -1;
    }
    if (::mkdirat(rootFd.get(), RootLock::Folder, 0755) != 0 && errno != EEXIST) {
        error = std::string("cannot make the folder Windows in the device root: ") + std::strerror(errno);
        return -1;
    }
    UniqueFd folder(::openat(rootFd.get(), RootLock::Folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.valid()) {
        error = std::string("cannot open the folder Windows in the device root: ") + std::strerror(errno);
        return -1;
    }
    UniqueFd fd(::openat(folder.get(), RootLock::Name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC,
                         0600));
    struct stat st{};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = std::string("cannot open the lock file Windows/") + RootLock::Name + ": " +
                (fd.valid() ? "not a regular file" : std::strerror(errno));
        return -1;
    }
    return fd.release();
}

}  // namespace

RootLock::State RootLock::tryTake(const std::filesystem::path& root, std::string& error) {
    if (held_) return State::Held;
    if (!fd_.valid()) fd_.reset(openLockFile(root, error));
    if (!fd_.valid()) return State::Unavailable;
    while (::flock(fd_.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK) return State::Busy;
        error = std::string("cannot lock Windows/") + Name + ": " + std::strerror(errno);
        return State::Unavailable;
    }
    held_ = true;
    // A note left by an earlier holder leads nowhere now (an empty file is left as it is).
    struct stat st{};
    if (::fstat(fd_.get(), &st) == 0 && st.st_size > 0 && ::ftruncate(fd_.get(), 0) != 0) {
        // It is replaced as soon as this copy can be reached; until then others retry.
    }
    return State::Held;
}

void RootLock::release() {
    fd_.reset();  // closing the last descriptor gives the lock back
    held_ = false;
}

bool RootLock::writeNote(const std::string& note) {
    if (!held_) return false;
    const std::string line = note + "\n";
    // Others read it while it is written: the line only counts once its newline is there.
    return ::ftruncate(fd_.get(), 0) == 0 &&
           ::pwrite(fd_.get(), line.data(), line.size(), 0) == static_cast<ssize_t>(line.size());
}

std::string RootLock::readNote() const {
    if (!fd_.valid()) return {};
    char buffer[MaxNote];
    const ssize_t n = ::pread(fd_.get(), buffer, sizeof buffer, 0);
    if (n <= 0) return {};
    const std::string text(buffer, std::size_t(n));
    const auto end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(0, end);
}

}  // namespace plat
