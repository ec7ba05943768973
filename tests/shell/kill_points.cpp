// Preloaded into the program by the kill test: counts the calls that change files under one folder (writes,
// flushes, closes, renames, removals, creations) and kills the process with SIGKILL just before the Nth one.
//
//   QUORBLE_KILL_ROOT    the folder watched (canonical path)
//   QUORBLE_KILL_AT      N: the call to stop at; 0 or unset: never
//   QUORBLE_KILL_COUNT   a file that receives the number of calls counted, at a normal exit
//   QUORBLE_KILL_RECORD  a folder that receives every version of a file as it is renamed into place
//                        ("<name>.<call>") and a mark for every removal ("<name>.<call>.removed")
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The functions below take the place of the C library's file calls. Each finds the path its call
// concerns and, if that lies in the watched folder, takes a number from this shared counter
// through point, which may end the process; only then does the real function run. Renames and
// removals also pass their number to record, so a stored version can be matched to its kill point.
// The number is taken before the real call, so a kill at 3 leaves changes 1 and 2 made and the
// third undone.
std::atomic<long> calls{0};

const std::string& watched() {
    // The local static is built on first use, so a call that arrives early in program start finds
    // it ready. Later changes to the variable have no effect.
    static const std::string root = [] {
        const char* r = std::getenv("QUORBLE_KILL_ROOT");
        return std::string(r != nullptr ? r : "");
    }();
    return root;
}

long killAt() {
    static const long at = [] {
        const char* n = std::getenv("QUORBLE_KILL_AT");
        // Text that is not a number gives 0, which never matches because counting starts at 1.
        return n != nullptr ? std::atol(n) : 0L;
    }();
    return at;
}

template <typename F>
F next(const char* name) {
    // RTLD_NEXT looks only behind this library in the search order; a plain lookup could return
    // the wrapper itself and recurse without end.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

bool inside(const std::string& path) {
    const std::string& root = watched();
    // The character after the prefix must be a slash or the end, so with the root /tmp/a the path
    // /tmp/ab does not count. An empty root matches nothing.
    return !root.empty() && path.compare(0, root.size(), root) == 0 &&
           (path.size() == root.size() || path[root.size()] == '/');
}

std::string pathOfFd(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[4096];
    const ssize_t n = readlink(link, target, sizeof target - 1);
    if (n <= 0) return {};
    // readlink writes no closing zero, so the length comes from its result.
    return std::string(target, std::size_t(n));
}

std::string pathAt(int dirfd, const char* path) {
    if (path == nullptr) return {};
    // An absolute path ignores the directory descriptor, as it does in the system calls
    // themselves.
    if (path[0] == '/') return path;
    if (dirfd == AT_FDCWD) {
        char cwd[4096];
        return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) + "/" + path : std::string();
    }
    return pathOfFd(dirfd) + "/" + path;
}

// One counted call: the process dies here when it is the one asked for.
long point() {
    // The atomic increment gives each thread its own number, so just one call can be the Nth.
    const long n = ++calls;
    if (n == killAt()) kill(getpid(), SIGKILL);
    return n;
}

void record(const std::string& from, const std::string& to, long n, bool removed) {
    const char* folder = std::getenv("QUORBLE_KILL_RECORD");
    if (folder == nullptr) return;
    // The target must lie below the watched folder, not be the folder itself, because the slash
    // after the prefix is skipped too. For call 7, "sub/save.dat" becomes "sub_save.dat.7".
    std::string name = to.substr(watched().size() + 1);
    for (char& c : name) c = c == '/' ? '_' : c;
    const std::string copy = std::string(folder) + "/" + name + "." + std::to_string(n) + (removed ? ".removed" : "");
    // The real functions are used so that making the copy adds nothing to the count.
    static auto realOpen = next<int (*)(const char*, int, ...)>("open");
    static auto realRead = next<ssize_t (*)(int, void*, size_t)>("read");
    static auto realWrite = next<ssize_t (*)(int, const void*, size_t)>("write");
    static auto realClose = next<int (*)(int)>("close");
    const int out = realOpen(copy.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A removal has no source to copy, so its mark stays an empty file.
    const int in = removed ? -1 : realOpen(from.c_str(), O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    ssize_t got = 0;
    while (in >= 0 && out >= 0 && (got = realRead(in, buffer, sizeof buffer)) > 0) {
        if (realWrite(out, buffer, std::size_t(got)) != got) break;
    }
    if (in >= 0) realClose(in);
    if (out >= 0) realClose(out);
}

__attribute__((destructor)) void reportCount() {
    const char* file = std::getenv("QUORBLE_KILL_COUNT");
    if (file == nullptr) return;
    if (FILE* out = std::fopen(file, "w")) {
        // A run that reports 12 has the kill points 1 to 12.
        std::fprintf(out, "%ld\n", calls.load());
        std::fclose(out);
    }
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static auto real = next<ssize_t (*)(int, const void*, size_t)>("write");
    if (inside(pathOfFd(fd))) point();
    return real(fd, data, size);
}

int fsync(int fd) {
    static auto real = next<int (*)(int)>("fsync");
    if (inside(pathOfFd(fd))) point();
    return real(fd);
}

int fdatasync(int fd) {
    static auto real = next<int (*)(int)>("fdatasync");
    if (inside(pathOfFd(fd))) point();
    return real(fd);
}

int close(int fd) {
    static auto real = next<int (*)(int)>("close");
    // The path must be looked up before the real close, after which the descriptor no longer leads
    // to it. Descriptors opened only for reading count as well.
    if (inside(pathOfFd(fd))) point();
    return real(fd);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
    static auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    const std::string target = pathAt(toDir, to);
    // point runs while the arguments are evaluated, so a kill here leaves no recorded version. The
    // copy is made before the rename, while the old name still exists.
    if (inside(target)) record(pathAt(fromDir, from), target, point(), false);
    return real(fromDir, from, toDir, to);
}

// Going through the wrapper above counts the rename once.
int rename(const char* from, const char* to) { return renameat(AT_FDCWD, from, AT_FDCWD, to); }

int unlinkat(int dir, const char* path, int flags) {
    static auto real = next<int (*)(int, const char*, int)>("unlinkat");
    const std::string target = pathAt(dir, path);
    if (inside(target)) {
        const long n = point();
        struct stat st {};
        // Links and folders are counted when removed but get no mark.
        if (fstatat(dir, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) record({}, target, n, true);
    }
    return real(dir, path, flags);
}

int unlink(const char* path) { return unlinkat(AT_FDCWD, path, 0); }

int mkdirat(int dir, const char* path, mode_t mode) {
    static auto real = next<int (*)(int, const char*, mode_t)>("mkdirat");
    if (inside(pathAt(dir, path))) point();
    return real(dir, path, mode);
}

int openat(int dir, const char* path, int flags, ...) {
    static auto real = next<int (*)(int, const char*, int, ...)>("openat");
    mode_t mode = 0;
    // The mode argument is only passed with O_CREAT and may not be read without it. Such an open
    // counts even if the file already exists.
    if ((flags & O_CREAT) != 0) {
        va_list args;
        va_start(args, flags);
        mode = static_cast<mode_t>(va_arg(args, int));
        va_end(args);
        if (inside(pathAt(dir, path))) point();
    }
    return real(dir, path, flags, mode);
}

}  // extern "C"
