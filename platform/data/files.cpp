// Device paths inside the device root, files opened without sharing, and writes that replace a file whole.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/data/atomic_replace.h"
#include "platform/data/device_root.h"
#include "platform/data/text.h"
#include "platform/data/unique_fd.h"

namespace fs = std::filesystem;

namespace plat {

struct File {
    UniqueFd fd;
    bool writable = false;
    std::pair<dev_t, ino_t> identity;
    std::string key;            // the host path it was opened by, with links resolved
    std::string shown;          // the device path, for messages
    Replacement replacement;    // writing: the temporary that becomes the file at close
    bool failed = false;        // writing: a write went wrong, so the old file is kept
    bool replacesOld = false;   // writing: there was a file by its name when it was opened
};

namespace {

// Longer device paths than the handheld could ever build are refused outright.
constexpr std::size_t MaxDevicePathUnits = 1024;

struct RootState {
    fs::path root;       // as set, made absolute
    fs::path canonical;  // with links resolved, for the containment test
};

RootState& rootState() {
    static RootState state;
    return state;
}

std::atomic<std::uint64_t> rootGeneration{0};

// Files open in this process, by device and inode, and files being replaced, by host path, so that a second
// open fails like on the handheld.
std::mutex openMutex;
std::set<std::pair<dev_t, ino_t>>& openFiles() {
    static std::set<std::pair<dev_t, ino_t>> files;
    return files;
}
std::set<std::string>& filesBeingReplaced() {
    static std::set<std::string> paths;
    return paths;
}

// What reportFileProblem has said on this device root.
struct ProblemsTold {
    std::mutex mutex;
    std::set<std::string> texts;
};
ProblemsTold& problemsTold() {
    static ProblemsTold told;
    return told;
}

bool isForbiddenUnit(char16_t c) {
    return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Splits at backslashes (and slashes, which the handheld also took); nothing for a malformed path.
std::optional<std::vector<std::u16string>> splitDevicePath(std::u16string_view path) {
    if (path.size() > MaxDevicePathUnits) return std::nullopt;
    std::vector<std::u16string> parts;
    std::u16string current;
    for (char16_t c : path) {
        if (c == u'\\' || c == u'/') {
            parts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    parts.push_back(std::move(current));
    // A leading separator (the root) and one trailing separator say nothing; any other empty part is an error.
    if (parts.size() > 1 && parts.front().empty()) parts.erase(parts.begin());
    if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
    if (parts.size() == 1 && parts.front().empty()) parts.clear();
    for (const auto& part : parts) {
        if (part.empty() || part == u"." || part == u"..") return std::nullopt;
        if (std::any_of(part.begin(), part.end(), isForbiddenUnit)) return std::nullopt;
    }
    return parts;
}

bool entryExists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(p, ec));
}

// The entry of `folder` whose name equals `name` without regard to case, as the handheld's file system
// compared names; the name as given when there is none.
fs::path matchingEntry(const fs::path& folder, const std::u16string& name, const std::string& utf8Name) {
    const fs::path exact = folder / utf8Name;
    if (entryExists(exact)) return exact;
    std::error_code ec;
    std::vector<std::string> candidates;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const auto wide = text::utf8ToUtf16(entry);
        if (wide && text::equalsIgnoreCase(*wide, name)) candidates.push_back(entry);
    }
    if (candidates.empty()) return exact;
    std::sort(candidates.begin(), candidates.end());
    return folder / candidates.front();
}

bool isInside(const fs::path& root, const fs::path& p) {
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    (void)q;
    return r == root.end();
}

struct Resolved {
    fs::path lexical;                // under the root as it was set
    fs::path canonical;              // with every link resolved
    std::vector<std::string> parts;  // the canonical path below the canonical root: what is walked
};

std::string shownPath(std::u16string_view devicePath) {
    return text::utf16ToUtf8(devicePath).value_or("(a device path)");
}

std::optional<Resolved> resolve(std::u16string_view devicePath) {
    const RootState& state = rootState();
    if (state.root.empty()) return std::nullopt;
    const auto parts = splitDevicePath(devicePath);
    if (!parts) return std::nullopt;

    fs::path current = state.root;
    for (const auto& part : *parts) {
        const auto utf8 = text::utf16ToUtf8(part);
        if (!utf8) return std::nullopt;
        current = matchingEntry(current, part, *utf8);
    }
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(current, ec);
    if (ec) return std::nullopt;
    if (!isInside(state.canonical, canonical)) {
        reportFileProblem(shownPath(devicePath) + " leads outside the device folder; it is not used");
        return std::nullopt;
    }
    // What weakly_canonical could not resolve is either missing or a dangling link; a dangling link could
    // still lead out of the root once its target appears, so it is refused.
    Resolved resolved{current, canonical, {}};
    fs::path walk;
    auto it = canonical.begin();
    for (auto r = state.canonical.begin(); r != state.canonical.end(); ++r, ++it) walk /= *it;
    for (; it != canonical.end(); ++it) {
        walk /= *it;
        if (fs::is_symlink(fs::symlink_status(walk, ec))) return std::nullopt;
        resolved.parts.push_back(it->string());
    }
    return resolved;
}

// Opens the folder `depth` parts down (the one that holds the last part, for a file), walking down from the root one part at a time without following
// any link: a folder swapped for a link after `resolve` looked at it makes the walk fail instead of leaving
// the root.
UniqueFd openFolderOf(const Resolved& resolved, std::size_t depth) {
    UniqueFd folder(::open(rootState().canonical.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; folder.valid() && i < depth; ++i) {
        folder.reset(::openat(folder.get(), resolved.parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return folder;
}

UniqueFd openParentFolder(const Resolved& resolved) {
    return resolved.parts.empty() ? UniqueFd() : openFolderOf(resolved, resolved.parts.size() - 1);
}

// What a failed save leaves: the old file, or nothing when there was none (a resumed game's "save.dat" was
// deleted at start).
std::string cannotSave(const std::string& shown, int error, bool replacesOld) {
    return "cannot save " + shown + ": " + std::strerror(error) +
           (replacesOld ? "; the old file is kept" : "; there was no earlier copy, so none is kept");
}

void reportNotRegular(std::u16string_view devicePath) {
    reportFileProblem(shownPath(devicePath) + " is not a regular file; it is taken as missing");
}

// Opens an existing regular file for reading. Never blocks: a FIFO or a device in its place is refused
// after a non-blocking open instead of waiting for a writer. Called with openMutex held.
UniqueFd openRegularForReading(std::u16string_view devicePath, const Resolved& resolved, struct stat& st) {
    if (resolved.parts.empty()) return UniqueFd();
    UniqueFd folder = openParentFolder(resolved);
    if (!folder.valid()) return UniqueFd();
    UniqueFd fd(::openat(folder.get(), resolved.parts.back().c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENXIO || errno == EISDIR) reportNotRegular(devicePath);
        return UniqueFd();
    }
    if (::fstat(fd.get(), &st) != 0) return UniqueFd();
    if (!S_ISREG(st.st_mode)) {
        reportNotRegular(devicePath);
        return UniqueFd();
    }
    return fd;
}

}  // namespace

std::uint64_t deviceRootGeneration() { return rootGeneration.load(); }

void reportFileProblem(const std::string& text) {
    std::lock_guard lock(problemsTold().mutex);
    if (problemsTold().texts.insert(text).second) std::fprintf(stderr, "quorble: %s\n", text.c_str());
}

void setDeviceRoot(const fs::path& root) {
    RootState& state = rootState();
    std::error_code ec;
    fs::path absolute = root.empty() ? fs::path() : fs::absolute(root, ec).lexically_normal();
    if (ec) absolute.clear();
    if (absolute.has_relative_path() && !absolute.has_filename()) absolute = absolute.parent_path();
    state.root = absolute;
    state.canonical = absolute.empty() ? fs::path() : fs::weakly_canonical(absolute, ec);
    if (ec) state.root.clear(), state.canonical.clear();
    ++rootGeneration;
    std::lock_guard lock(problemsTold().mutex);
    problemsTold().texts.clear();
}

const fs::path& deviceRoot() { return rootState().root; }

std::optional<fs::path> hostPath(std::u16string_view devicePath) {
    auto resolved = resolve(devicePath);
    if (!resolved) return std::nullopt;
    return resolved->lexical;
}

File* openExisting(std::u16string_view devicePath) {
    const auto resolved = resolve(devicePath);
    if (!resolved) return nullptr;
    std::lock_guard lock(openMutex);
    if (filesBeingReplaced().count(resolved->canonical.string()) != 0) return nullptr;
    struct stat st {};
    UniqueFd fd = openRegularForReading(devicePath, *resolved, st);
    if (!fd.valid()) return nullptr;
    const auto identity = std::make_pair(st.st_dev, st.st_ino);
    if (!openFiles().insert(identity).second) return nullptr;
    return new File{std::move(fd), false, identity, {}, {}, {}, false};
}

File* createAlways(std::u16string_view devicePath) {
    const auto resolved = resolve(devicePath);
    if (!resolved || resolved->parts.empty()) return nullptr;
    std::lock_guard lock(openMutex);
    std::string key = resolved->canonical.string();
    if (filesBeingReplaced().count(key) != 0) return nullptr;
    UniqueFd folder = openParentFolder(*resolved);
    if (!folder.valid()) return nullptr;
    const std::string& name = resolved->parts.back();
    // The old file is left alone until the new one is complete; one that someone is reading stays theirs.
    struct stat st {};
    const bool replacesOld = ::fstatat(folder.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (replacesOld) {
        if (S_ISLNK(st.st_mode)) return nullptr;
        if (!S_ISREG(st.st_mode)) {
            reportNotRegular(devicePath);
            return nullptr;
        }
        if (openFiles().count({st.st_dev, st.st_ino}) != 0) return nullptr;
    }
    auto file = std::make_unique<File>();
    if (!beginReplacement(std::move(folder), name, file->replacement)) {
        reportFileProblem(cannotSave(shownPath(devicePath), errno, replacesOld));
        return nullptr;
    }
    struct stat tst {};
    ::fstat(file->replacement.file.get(), &tst);
    file->identity = {tst.st_dev, tst.st_ino};
    file->writable = true;
    file->key = key;
    file->shown = shownPath(devicePath);
    file->replacesOld = replacesOld;
    openFiles().insert(file->identity);
    filesBeingReplaced().insert(std::move(key));
    return file.release();
}

bool readFile(File* file, void* buffer, std::uint32_t size, std::uint32_t& read) {
    read = 0;
    if (file == nullptr || file->writable || (buffer == nullptr && size > 0)) return false;
    auto* out = static_cast<std::uint8_t*>(buffer);
    while (read < size) {
        const ssize_t n = ::read(file->fd.get(), out + read, size - read);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        read += static_cast<std::uint32_t>(n);
    }
    return true;
}

bool writeFile(File* file, const void* data, std::uint32_t size, std::uint32_t& written) {
    written = 0;
    if (file == nullptr || !file->writable || (data == nullptr && size > 0)) return false;
    const auto* in = static_cast<const std::uint8_t*>(data);
    while (written < size) {
        const ssize_t n = ::write(file->replacement.file.get(), in + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Once a write is lost the file can only be incomplete: closing keeps the old one.
            if (!file->failed) {
                file->failed = true;
                reportFileProblem(cannotSave(file->shown, n < 0 ? errno : ENOSPC, file->replacesOld));
            }
            return false;
        }
        written += static_cast<std::uint32_t>(n);
    }
    return true;
}

bool closeFile(File* file) {
    if (file == nullptr) return false;
    bool kept = true;
    if (file->writable) {
        if (file->failed) {
            abandonReplacement(file->replacement);
            kept = false;
        } else if (!commitReplacement(file->replacement)) {
            reportFileProblem(cannotSave(file->shown, errno, file->replacesOld));
            kept = false;
        }
    }
    {
        std::lock_guard lock(openMutex);
        openFiles().erase(file->identity);
        if (file->writable) filesBeingReplaced().erase(file->key);
    }
    delete file;
    return kept;
}

bool deleteFile(std::u16string_view devicePath) {
    const auto resolved = resolve(devicePath);
    if (!resolved || resolved->parts.empty()) return false;
    std::lock_guard lock(openMutex);
    if (filesBeingReplaced().count(resolved->canonical.string()) != 0) return false;
    UniqueFd folder = openParentFolder(*resolved);
    if (!folder.valid()) return false;
    const char* name = resolved->parts.back().c_str();
    struct stat st {};
    if (::fstatat(folder.get(), name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) return false;
    if (openFiles().count({st.st_dev, st.st_ino}) != 0) return false;
    if (::unlinkat(folder.get(), name, 0) != 0) return false;
    ::fsync(folder.get());
    return true;
}

bool readDeviceFile(std::u16string_view devicePath, std::uintmax_t maxBytes, std::vector<std::uint8_t>& out) {
    const auto resolved = resolve(devicePath);
    if (!resolved) return false;
    UniqueFd fd;
    struct stat st {};
    {
        std::lock_guard lock(openMutex);
        if (filesBeingReplaced().count(resolved->canonical.string()) != 0) return false;
        fd = openRegularForReading(devicePath, *resolved, st);
    }
    if (!fd.valid() || st.st_size < 0 || std::uintmax_t(st.st_size) > maxBytes) return false;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);  // a file cut short meanwhile gives what it still holds
    out = std::move(bytes);
    return true;
}

int openDeviceFolder(std::u16string_view devicePath) {
    const auto resolved = resolve(devicePath);
    return resolved ? openFolderOf(*resolved, resolved->parts.size()).release() : -1;
}

bool isDirectory(std::u16string_view devicePath) {
    const auto resolved = resolve(devicePath);
    if (!resolved) return false;
    if (resolved->parts.empty()) return true;  // the root itself
    return openFolderOf(*resolved, resolved->parts.size()).valid();
}

bool createDirectory(std::u16string_view devicePath) { return makeDeviceFolder(devicePath); }

bool makeDeviceFolder(std::u16string_view devicePath) {
    const auto resolved = resolve(devicePath);
    if (!resolved || resolved->parts.empty()) return false;
    UniqueFd parent = openParentFolder(*resolved);
    if (!parent.valid()) return false;
    const char* name = resolved->parts.back().c_str();
    if (::mkdirat(parent.get(), name, 0755) == 0) {
        ::fsync(parent.get());
        return true;
    }
    struct stat st {};
    return errno == EEXIST && ::fstatat(parent.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace plat
