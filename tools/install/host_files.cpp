// Whole-file reads, crash-safe writes and moves that never replace a file.
#include "tools/install/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

namespace installer {

namespace {

// Reads a whole file into memory, replaces one through a temporary file, and moves one without
// overwriting. Writes and moves share one order: the new name is put in place first, then its
// folder is flushed with fsync so that the changed entry survives a crash. Short writes and calls
// interrupted by a signal are continued, and a failed read or write comes back as an empty
// optional or false.
bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::optional<std::string> readWhole(const std::filesystem::path& file, std::uintmax_t maxBytes) {
    // The file itself, never what a link in its place leads to, and never waiting on a FIFO.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    // Checked on the open descriptor, so type and size belong to the file that is then read, and
    // the limit applies before memory is reserved.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && std::uintmax_t(st.st_size) <= maxBytes) {
        bytes.emplace(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t done = 0;
        while (done < bytes->size()) {
            const ssize_t n = ::read(fd, bytes->data() + done, bytes->size() - done);
            if (n < 0 && errno == EINTR) continue;
            // A file that became shorter meanwhile ends the loop early, and the partial content is
            // dropped below.
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        if (done != bytes->size()) bytes.reset();
    }
    ::close(fd);
    return bytes;
}

bool writeAtomically(const std::filesystem::path& target, const std::string& bytes) {
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return false;
    const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
    // close has its own statement so that it runs after a failed write too; an error from it also
    // prevents the rename.
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    syncFolder(target.parent_path());
    return true;
}

bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        syncFolder(to.parent_path());
        syncFolder(from.parent_path());
        return true;
    }
    // File systems without that rename: a second name first, then the old one goes; a crash between keeps both.
    if (errno != EINVAL && errno != ENOSYS) return false;
    // link fails when the target name exists, so this way does not replace a file either.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    syncFolder(to.parent_path());
    return true;
}

}  // namespace installer
