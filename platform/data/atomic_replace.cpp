// Temporary files beside the file they replace, their commit by rename, and the clearing of stray ones.
#include "platform/data/atomic_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace plat {

namespace {

constexpr std::size_t TagLength = 6;
constexpr int MaxAttempts = 64;
constexpr char TagLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

// Takes the part from the last dot on: "a.b.dat" gives ".dat". A name without a dot, or whose only
// dot comes first, as in ".config", gives ".tmp".
std::string extensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? std::string(".tmp") : name.substr(dot);
}

// Only needs to differ between attempts and processes; O_EXCL settles any clash.
std::string freshTag() {
    static std::atomic<std::uint64_t> counter{0};
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The process number separates processes, the counter separates calls within one, and the
    // clock separates runs.
    std::uint64_t x = (std::uint64_t(getpid()) << 40) ^ (counter.fetch_add(1) << 20) ^
                      std::uint64_t(now.tv_nsec) ^ (std::uint64_t(now.tv_sec) << 30);
    // Mixes the bits, so that inputs close to each other still give tags that differ widely.
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    std::string tag;
    // Six base-36 digits, lowest first, allow 36^6 = 2,176,782,336 different tags.
    for (std::size_t i = 0; i < TagLength; ++i, x /= 36) tag.push_back(TagLetters[x % 36]);
    return tag;
}

bool isTagLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); }

// Removes what an earlier run left when it was stopped between creating a temporary and renaming it.
void clearStrays(int folder, const std::string& name) {
    // Opened anew because closedir also closes the descriptor it reads from, while the caller's
    // folder must stay open for the calls below.
    const int copy = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0) return;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        struct stat st {};
        // Links are examined as themselves and not followed, so a matching link is removed and its
        // target left alone. Folders are skipped.
        if (!isTemporaryFor(name, entryName) ||
            ::fstatat(folder, entryName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode)) {
            continue;
        }
        ::unlinkat(folder, entryName.c_str(), 0);
    }
    ::closedir(dir);
}

}  // namespace

bool isTemporaryFor(const std::string& name, const std::string& entry) {
    const std::string extension = extensionOf(name);
    // For "save.dat" a match looks like "save.dat~k3x09a.dat": 8 + 1 + 6 + 4 = 19 characters.
    // Testing the length first keeps the positions used below in range.
    if (entry.size() != name.size() + 1 + TagLength + extension.size()) return false;
    if (entry.compare(0, name.size(), name) != 0 || entry[name.size()] != '~') return false;
    if (entry.compare(entry.size() - extension.size(), extension.size(), extension) != 0) return false;
    for (std::size_t i = 0; i < TagLength; ++i) {
        if (!isTagLetter(entry[name.size() + 1 + i])) return false;
    }
    return true;
}

bool beginReplacement(UniqueFd folder, const std::string& name, Replacement& out) {
    const std::string extension = extensionOf(name);
    for (int attempt = 0; attempt < MaxAttempts; ++attempt) {
        std::string temporary = name + "~" + freshTag() + extension;
        const int fd = ::openat(folder.get(), temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // The folder is handed over only on success; on failure the parameter closes it and
            // `out` is left untouched.
            out.folder = std::move(folder);
            out.name = name;
            out.temporary = std::move(temporary);
            out.file.reset(fd);
            return true;
        }
        // Only a name clash is worth another tag; any other error would come back on each attempt.
        if (errno != EEXIST) return false;
    }
    return false;
}

bool commitReplacement(Replacement& r) {
    int error = 0;
    // The data must be on the disk before the rename, or a crash could leave the new name on
    // incomplete contents.
    if (::fsync(r.file.get()) != 0) error = errno;
    // Released from its owner so that the result of close can be checked and the descriptor is not
    // closed twice. The first error is the one kept.
    const int fd = r.file.release();
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::renameat(r.folder.get(), r.temporary.c_str(), r.folder.get(), r.name.c_str()) != 0) {
        error = errno;
    }
    if (error != 0) {
        ::unlinkat(r.folder.get(), r.temporary.c_str(), 0);
        // Set again because the unlink may have overwritten it.
        errno = error;
        return false;
    }
    // The rename itself reaches the disk only with its folder.
    ::fsync(r.folder.get());
    // By now this replacement's own temporary bears the final name, so the sweep does not take it.
    clearStrays(r.folder.get(), r.name);
    return true;
}

void abandonReplacement(Replacement& r) {
    r.file.reset();
    // The check lets a replacement that was never begun be dropped without effect.
    if (r.folder.valid()) ::unlinkat(r.folder.get(), r.temporary.c_str(), 0);
}

}  // namespace plat
