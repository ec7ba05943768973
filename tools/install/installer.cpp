// The install and remove operations over the device's files and registry.
#include "tools/install/installer.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/data/root_lock.h"
#include "platform/data/text.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "tools/install/host_files.h"
#include "tools/install/installed_files.h"
#include "tools/install/setup_library.h"

namespace fs = std::filesystem;

namespace installer {

namespace {

constexpr std::u16string_view InstallerKey = u"\\SOFTWARE\\Apps\\Brellix Quorble";
constexpr std::u16string_view InstallDirValue = u"InstallDir";
constexpr std::uint32_t InstallDirMaxBytes = 520;
constexpr std::size_t PathUnits = 260;                  // a device path, the zero included
constexpr std::uintmax_t MaxPackBytes = 64 << 20;       // a pack is a few hundred kilobytes
constexpr std::u16string_view PackPattern = u"mui.*.dll";
constexpr const char* PlayerFiles[] = {"scores.dat", "save.dat"};

std::string narrow(std::u16string_view s) { return plat::text::utf16ToUtf8(s).value_or("?"); }

// Makes `root` the device of this process and of the setup library loaded into it, which finds its device
// through the environment.
bool enterDevice(const fs::path& given, bool create, std::string& error) {
    std::error_code ec;
    if (given.empty()) {
        error = "no device root: give --root DIR or set QUORBLE_ROOT or HOME";
        return false;
    }
    if (create) fs::create_directories(given, ec);
    if (!fs::is_directory(given, ec)) {
        error = "no device root at " + given.string();
        return false;
    }
    const fs::path root = fs::absolute(given, ec).lexically_normal();
    plat::setDeviceRoot(root);
    // Set only when it differs: a program that already runs on this root (and may have threads) is left alone.
    const char* named = std::getenv("QUORBLE_ROOT");
    if (named == nullptr || fs::path(named) != root) ::setenv("QUORBLE_ROOT", root.c_str(), 1);
    return true;
}

std::optional<std::u16string> recordedFolder() {
    plat::RegKey* key = nullptr;
    if (!plat::regOpenKey(InstallerKey, &key)) return std::nullopt;
    std::u16string folder;
    const bool read = plat::regQueryString(key, InstallDirValue, folder, InstallDirMaxBytes);
    plat::regCloseKey(key);
    if (!read) return std::nullopt;
    return folder;
}

bool installerKeyExists() {
    plat::RegKey* key = nullptr;
    if (!plat::regOpenKey(InstallerKey, &key)) return false;
    plat::regCloseKey(key);
    return true;
}

bool recordFolder() {
    plat::RegKey* key = nullptr;
    if (!plat::regCreateKey(InstallerKey, &key)) return false;
    const bool set = plat::regSetString(key, InstallDirValue, GameFolder);
    plat::regCloseKey(key);
    return set;
}

// The device path of a file in the game's folder; nothing when it does not fit a device path.
std::optional<std::u16string> inGameFolder(const std::string& name) {
    const auto wide = plat::text::utf8ToUtf16(name);
    if (!wide) return std::nullopt;
    std::u16string path(GameFolder);
    path += u'\\';
    path += *wide;
    if (path.size() >= PathUnits) return std::nullopt;
    return path;
}

// The packs to install: regular files named "mui.*.dll" in the folder, by name.
FileNames packsIn(const fs::path& folder) {
    FileNames names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto wide = plat::text::utf8ToUtf16(name);
        // Only files that are themselves in the folder: a link could bring in anything from outside.
        if (wide && plat::text::wildcardMatch(PackPattern, *wide) && isPlainFileName(name) &&
            fs::is_regular_file(it->symlink_status(ec))) {
            names.insert(name);
        }
    }
    return names;
}

// Puts one pack in place unless the same bytes are there already.
bool installPack(const fs::path& source, const fs::path& target) {
    const auto bytes = readWhole(source, MaxPackBytes);
    if (!bytes) return false;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(target, ec))) {
        if (const auto old = readWhole(target, MaxPackBytes); old && *old == *bytes) return true;
    }
    return writeAtomically(target, *bytes);
}

// Moves the player's files from the device root into the folder when it has none of its own; false (and the
// folder left unrecorded) when one could not be moved, so the game still finds it where it is.
bool movePlayerFiles(const fs::path& folder, std::vector<std::string>& errors) {
    bool allMoved = true;
    for (const char* name : PlayerFiles) {
        std::u16string atRoot(1, u'\\');
        atRoot += plat::text::utf8ToUtf16(name).value_or(u"");
        const auto from = plat::hostPath(atRoot);
        const auto to = inGameFolder(name);
        const auto toHost = to ? plat::hostPath(*to) : std::nullopt;
        std::error_code ec;
        if (!from || !toHost || !fs::is_regular_file(fs::symlink_status(*from, ec))) continue;
        if (fs::exists(fs::symlink_status(*toHost, ec))) continue;
        if (!moveNoReplace(*from, *toHost)) {
            errors.push_back("cannot move \\" + std::string(name) + " into " + folder.string());
            allMoved = false;
        }
    }
    return allMoved;
}

}  // namespace

Outcome installGame(const fs::path& root, const Sources& sources) {
    Outcome outcome;
    auto& errors = outcome.errors;
    std::string error;
    if (!enterDevice(root, true, error)) {
        errors.push_back(error);
        return outcome;
    }
    const auto recorded = recordedFolder();
    if (recorded && !plat::text::equalsIgnoreCase(*recorded, GameFolder)) {
        errors.push_back("Quorble is installed in " + narrow(*recorded) + " already; remove it first");
        return outcome;
    }
    SetupLibrary setup;
    if (!setup.load(sources.setupLibrary, error)) {
        errors.push_back(error);
        return outcome;
    }
    // A copy of the game running on the device holds its lock. One that runs without an installation keeps its
    // files at the root and would write them there again after they had moved; it must end first.
    plat::RootLock lock;
    if (lock.tryTake(plat::deviceRoot(), error) == plat::RootLock::State::Busy && !recorded) {
        errors.push_back("Quorble is running on the device at " + plat::deviceRoot().string() +
                         " without an installation; end it first, then install");
        return outcome;
    }
    const FileNames packs = packsIn(sources.packs);
    const std::u16string folderText(GameFolder);
    if (setup.installInit(nullptr, 1, recorded ? 1 : 0, folderText.c_str()) != SetupContinue) {
        errors.push_back("the setup library cancelled the installation");
        return outcome;
    }

    SetupCount failedFolders = 0, failedFiles = 0, failedValues = 0;
    std::error_code ec;
    const auto folder = plat::hostPath(GameFolder);
    if (!folder || (fs::create_directories(*folder, ec), !fs::is_directory(*folder, ec))) {
        errors.push_back("cannot make the folder " + narrow(GameFolder) + " in the device");
        ++failedFolders;
    } else {
        // Recorded before anything is copied, so a removal after a crash still finds every file.
        FileNames record = readInstalledFiles().value_or(FileNames{});
        record.insert(packs.begin(), packs.end());
        if (!writeInstalledFiles(record)) {
            errors.push_back("cannot record the installed files in the device");
            ++failedFiles;
        } else {
            FileNames notInstalled;
            for (const auto& name : packs) {
                const auto target = inGameFolder(name);
                const auto targetHost = target ? plat::hostPath(*target) : std::nullopt;
                if (!targetHost || !installPack(sources.packs / name, *targetHost)) {
                    errors.push_back("cannot install " + name + " into " + narrow(GameFolder));
                    ++failedFiles;
                    std::error_code missing;
                    if (!targetHost || !fs::exists(fs::symlink_status(*targetHost, missing))) notInstalled.insert(name);
                }
            }
            // The record names what is there to remove: a pack that never arrived comes off it again.
            if (!notInstalled.empty()) {
                for (const auto& name : notInstalled) record.erase(name);
                if (!writeInstalledFiles(record)) errors.push_back("cannot record the installed files in the device");
            }
        }
        if (!recorded && movePlayerFiles(*folder, errors) && !recordFolder()) {
            errors.push_back("cannot record the installation folder in the registry");
            ++failedValues;
        }
    }
    if (setup.installExit(nullptr, folderText.c_str(), failedFolders, failedFiles, 0, failedValues, 0) != SetupDone) {
        errors.push_back("the setup library asked to take the installation back");
    }
    return outcome;
}

Outcome removeGame(const fs::path& root, const fs::path& setupLibrary) {
    Outcome outcome;
    auto& errors = outcome.errors;
    std::string error;
    if (!enterDevice(root, false, error)) {
        errors.push_back(error);
        return outcome;
    }
    const auto installed = readInstalledFiles();
    if (!installed && !installerKeyExists()) {
        errors.push_back("Quorble is not installed on the device at " + plat::deviceRoot().string());
        return outcome;
    }
    SetupLibrary setup;
    if (!setup.load(setupLibrary, error)) {
        errors.push_back(error);
        return outcome;
    }
    const std::u16string folderText = recordedFolder().value_or(std::u16string(GameFolder));
    if (setup.uninstallInit(nullptr, folderText.c_str()) != SetupContinue) {
        errors.push_back("the setup library cancelled the removal");
        return outcome;
    }

    FileNames left;
    for (const auto& name : installed.value_or(FileNames{})) {
        const auto path = inGameFolder(name);
        if (!path) continue;  // never installed under a name that does not fit
        const auto host = plat::hostPath(*path);
        std::error_code ec;
        if (!host || !fs::exists(fs::symlink_status(*host, ec))) continue;
        if (!plat::deleteFile(*path)) {
            errors.push_back("cannot remove " + narrow(*path));
            left.insert(name);
        }
    }
    if (const auto folder = plat::hostPath(GameFolder)) {
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(*folder, ec)) && fs::is_empty(*folder, ec)) fs::remove(*folder, ec);
    }
    // What could not be removed stays on the record, so that another removal can try again.
    if (left.empty() ? !deleteInstalledFilesRecord() : !writeInstalledFiles(left)) {
        errors.push_back("cannot update the record of installed files");
    }
    if (installerKeyExists() && !plat::regDeleteKey(InstallerKey)) {
        errors.push_back("cannot remove the installer's registry key");
    }
    if (setup.uninstallExit(nullptr) != SetupDone) {
        errors.push_back("the setup library did not complete the removal");
    }
    return outcome;
}

}  // namespace installer
