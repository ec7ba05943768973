// The record of installed files in "\Windows\AppMgr", where the device keeps what its installer needs later.
#include "tools/install/installed_files.h"

#include <algorithm>
#include <filesystem>

#include "platform/files.h"
#include "tools/install/host_files.h"

namespace installer {

namespace {

// Keeps a list of file names in one text file in the device and reads, rewrites or deletes it.
// Reading passes each line through isPlainFileName, so a line with a separator or just ".." is not
// returned as a name. The names travel in a sorted set, so equal lists give equal bytes and an
// unchanged record is not written again.
constexpr std::u16string_view RecordFolder = u"\\Windows\\AppMgr";
constexpr std::u16string_view RecordFile = u"\\Windows\\AppMgr\\Brellix Quorble.files";
constexpr std::uintmax_t MaxRecordBytes = 1 << 20;  // far beyond any real list; a bigger file is damage

}  // namespace

bool isPlainFileName(const std::string& name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Without the cast, UTF-8 bytes from 0x80 up could be negative and count as control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F || c == '/' || c == '\\';
    });
}

std::optional<FileNames> readInstalledFiles() {
    const auto file = plat::hostPath(RecordFile);
    if (!file) return std::nullopt;
    const auto bytes = readWhole(*file, MaxRecordBytes);
    if (!bytes) return std::nullopt;
    FileNames names;
    std::size_t start = 0;
    while (start < bytes->size()) {
        std::size_t end = bytes->find('\n', start);
        // A last line without a newline still counts; start then passes the end and the loop
        // stops.
        if (end == std::string::npos) end = bytes->size();
        std::string line = bytes->substr(start, end - start);
        if (isPlainFileName(line)) names.insert(std::move(line));
        start = end + 1;
    }
    return names;
}

bool writeInstalledFiles(const FileNames& names) {
    const auto folder = plat::hostPath(RecordFolder);
    std::error_code ec;
    // The directory test decides, not the error from create_directories, so a folder that exists
    // already is fine.
    if (!folder || (std::filesystem::create_directories(*folder, ec), !std::filesystem::is_directory(*folder, ec))) {
        return false;
    }
    const auto file = plat::hostPath(RecordFile);
    if (!file) return false;
    std::string bytes;
    for (const auto& name : names) bytes += name + "\n";
    if (const auto old = readWhole(*file, MaxRecordBytes); old && *old == bytes) return true;
    return writeAtomically(*file, bytes);
}

bool deleteInstalledFilesRecord() {
    const auto file = plat::hostPath(RecordFile);
    if (!file) return false;
    std::error_code ec;
    std::filesystem::remove(*file, ec);
    // remove sets no error for a file that is already absent, so that counts as success.
    return !ec;
}

}  // namespace installer
