// Device paths inside the device root, and files opened without sharing.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/data/device_root.h"
#include "platform/data/text.h"

namespace fs = std::filesystem;

namespace plat {

// Owns one host file descriptor.
class UniqueFd {
public:
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    UniqueFd& operator=(UniqueFd&&) = delete;
    ~UniqueFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

struct File {
    UniqueFd fd;
    bool writable = false;
    std::pair<dev_t, ino_t> identity;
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

// Files open in this process, by device and inode, so that a second open fails like on the handheld.
std::mutex openMutex;
std::set<std::pair<dev_t, ino_t>>& openFiles() {
    static std::set<std::pair<dev_t, ino_t>> files;
    return files;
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
    fs::path lexical;    // under the root as it was set
    fs::path canonical;  // with every link resolved; what gets opened
};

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
    if (ec || !isInside(state.canonical, canonical)) return std::nullopt;
    // What weakly_canonical could not resolve is either missing or a dangling link; a dangling link could
    // still lead out of the root once its target appears, so it is refused.
    fs::path walk;
    auto it = canonical.begin();
    for (auto r = state.canonical.begin(); r != state.canonical.end(); ++r, ++it) walk /= *it;
    for (; it != canonical.end(); ++it) {
        walk /= *it;
        if (fs::is_symlink(fs::symlink_status(walk, ec))) return std::nullopt;
    }
    return Resolved{current, canonical};
}

bool statFile(const fs::path& p, struct stat& st) { return ::stat(p.c_str(), &st) == 0; }

// Called with openMutex held.
std::unique_ptr<File> registerOpen(int rawFd, bool writable) {
    UniqueFd fd(rawFd);
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
    const auto identity = std::make_pair(st.st_dev, st.st_ino);
    if (openFiles().count(identity) != 0) return nullptr;
    openFiles().insert(identity);
    return std::unique_ptr<File>(new File{std::move(fd), writable, identity});
}

}  // namespace

std::uint64_t deviceRootGeneration() { return rootGeneration.load(); }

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
    return registerOpen(::open(resolved->canonical.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW), false).release();
}

File* createAlways(std::u16string_view devicePath) {
    const auto resolved = resolve(devicePath);
    if (!resolved) return nullptr;
    std::lock_guard lock(openMutex);
    // Refuse before truncating: emptying a file that someone is reading would lose it.
    struct stat st {};
    if (statFile(resolved->canonical, st)) {
        if (!S_ISREG(st.st_mode) || openFiles().count({st.st_dev, st.st_ino}) != 0) return nullptr;
    }
    auto file = registerOpen(::open(resolved->canonical.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644), true);
    if (file && ::ftruncate(file->fd.get(), 0) != 0) {
        openFiles().erase(file->identity);
        return nullptr;
    }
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
        const ssize_t n = ::write(file->fd.get(), in + written, size - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        written += static_cast<std::uint32_t>(n);
    }
    return true;
}

void closeFile(File* file) {
    if (file == nullptr) return;
    {
        std::lock_guard lock(openMutex);
        openFiles().erase(file->identity);
    }
    delete file;
}

bool deleteFile(std::u16string_view devicePath) {
    const auto resolved = resolve(devicePath);
    if (!resolved) return false;
    std::lock_guard lock(openMutex);
    struct stat st {};
    if (!statFile(resolved->canonical, st) || !S_ISREG(st.st_mode)) return false;
    if (openFiles().count({st.st_dev, st.st_ino}) != 0) return false;
    return ::unlink(resolved->canonical.c_str()) == 0;
}

}  // namespace plat
