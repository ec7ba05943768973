// Removal clean-up: finds the installation folder as the game does and deletes the data files in it.
#include "setup/data_cleanup.h"

#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/registry.h"

namespace {

constexpr std::u16string_view InstallerKey = u"\\SOFTWARE\\Apps\\Brellix Quorble";
constexpr std::u16string_view InstallDirValue = u"InstallDir";
constexpr std::uint32_t InstallDirMaxBytes = 520;  // 260 UTF-16 units, the zero included
constexpr std::size_t PathUnits = 260;             // a device path, the zero included

// The recorded folder; nothing when it is missing or empty, since an empty folder would name the root
// of the device and every ".dat" file there.
std::optional<std::u16string> readInstallFolder() {
    plat::RegKey* key = nullptr;
    if (!plat::regOpenKey(InstallerKey, &key)) return std::nullopt;
    std::u16string folder;
    const bool read = plat::regQueryString(key, InstallDirValue, folder, InstallDirMaxBytes);
    plat::regCloseKey(key);
    if (!read || folder.empty()) return std::nullopt;
    return folder;
}

// The folder, "\" and the name; nothing when that does not fit a device path, so it is never cut short into
// the path of another file.
std::optional<std::u16string> joinPath(std::u16string_view folder, std::u16string_view name) {
    std::u16string path(folder);
    path += u'\\';
    path += name;
    if (path.size() >= PathUnits) return std::nullopt;
    return path;
}

}  // namespace

void deleteDataFiles() {
    // The library keeps its own copy of the device services; it runs on the device of the program that loaded it.
    plat::setDeviceRoot(plat::defaultDeviceRoot());
    const auto folder = readInstallFolder();
    if (!folder) return;
    const auto pattern = joinPath(*folder, u"*.dat");
    if (!pattern) return;
    plat::FindData found;
    plat::FindHandle* search = plat::findFirstFile(*pattern, found);
    if (search == nullptr) return;
    do {
        if (const auto path = joinPath(*folder, found.name)) {
            plat::deleteFile(*path);  // one that cannot go is left; the others still go
        }
    } while (plat::findNextFile(search, found));
    plat::findClose(search);
}
