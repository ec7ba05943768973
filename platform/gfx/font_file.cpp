// Font files opened without blocking, checked to be regular files of a bounded size, read without exceptions.
#include "platform/gfx/font_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::gfx {
namespace {

// Each path is told about once, however often a face of it is asked for.
void reportOnce(const std::string& path, const char* why) noexcept {
    static std::mutex lock;
    static std::set<std::string>* told = new (std::nothrow) std::set<std::string>;
    try {
        std::lock_guard<std::mutex> guard(lock);
        if (told && !told->insert(path).second) return;
    } catch (...) {
        // Telling twice is better than not at all.
    }
    std::fprintf(stderr, "quorble: the font file %s is not used: %s; the next font stands in\n", path.c_str(), why);
}

}  // namespace

std::vector<std::uint8_t> readFontFile(const std::string& path) noexcept {
    std::vector<std::uint8_t> bytes;
    // Non-blocking: a FIFO in a font's place would otherwise wait for a writer for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reportOnce(path, std::strerror(errno));
        return bytes;
    }
    struct stat st{};
    const char* problem = nullptr;
    if (::fstat(fd, &st) != 0) {
        problem = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        problem = "not a regular file";
    } else if (st.st_size <= 0) {
        problem = "empty";
    } else if (std::uintmax_t(st.st_size) > MaxFontFileBytes) {
        problem = "larger than a font file can be";
    } else {
        try {
            bytes.resize(std::size_t(st.st_size));
        } catch (const std::bad_alloc&) {
            problem = "no memory to read it";
        }
    }
    std::size_t done = 0;
    while (!problem && done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) problem = n < 0 ? std::strerror(errno) : "shorter than it was a moment ago";
        else done += std::size_t(n);
    }
    ::close(fd);
    if (problem) {
        reportOnce(path, problem);
        bytes = {};
    }
    return bytes;
}

}  // namespace plat::gfx
