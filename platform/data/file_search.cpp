// File search: the names in one device folder that match a pattern with `*` and `?`, in sorted order.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/device_root.h"
#include "platform/data/text.h"
#include "platform/files.h"

namespace plat {

struct FindHandle {
    std::vector<std::u16string> names;  // taken when the search starts, so later changes do not disturb it
    std::size_t next = 0;
};

FindHandle* findFirstFile(std::u16string_view pattern, FindData& out) {
    const auto split = pattern.find_last_of(u"\\/");
    const std::u16string_view folder = split == std::u16string_view::npos ? std::u16string_view() : pattern.substr(0, split);
    const std::u16string_view namePattern = split == std::u16string_view::npos ? pattern : pattern.substr(split + 1);
    if (namePattern.empty()) return nullptr;
    const int fd = openDeviceFolder(folder);
    if (fd < 0) return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return nullptr;
    }

    auto handle = std::make_unique<FindHandle>();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view entryName = entry->d_name;
        if (entryName == "." || entryName == "..") continue;
        // Names the device could not spell (not UTF-8) are left out rather than mangled.
        const auto name = text::utf8ToUtf16(entryName);
        if (name && text::wildcardMatch(namePattern, *name)) handle->names.push_back(*name);
    }
    ::closedir(dir);
    if (handle->names.empty()) return nullptr;
    std::sort(handle->names.begin(), handle->names.end());
    out.name = handle->names[handle->next++];
    return handle.release();
}

bool findNextFile(FindHandle* handle, FindData& out) {
    if (handle == nullptr || handle->next >= handle->names.size()) return false;
    out.name = handle->names[handle->next++];
    return true;
}

void findClose(FindHandle* handle) { delete handle; }

}  // namespace plat
