// Registry access for the settings keys, the language value and the installer's folder value.
#include "store/settings.h"

#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include "platform/files.h"
#include "platform/registry.h"

namespace {

constexpr std::u16string_view MakerKey = u"SOFTWARE\\Brellix";
constexpr std::u16string_view SettingsKey = u"SOFTWARE\\Brellix\\Quorble";
constexpr std::u16string_view InstallerKey = u"\\SOFTWARE\\Apps\\Brellix Quorble";
constexpr std::uint32_t InstallDirMaxBytes = 520;  // 260 UTF-16 units, the zero included
// Where the installer puts the game, and so its data files.
constexpr std::u16string_view GameFolder = u"\\Program Files\\Quorble";

// Device paths compare without regard to ASCII case, as the handheld's file system did.
bool sameFolder(std::u16string_view a, std::u16string_view b) {
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; };
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// For a message: the text as it reads in ASCII, anything else as '?'.
std::string shownText(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) {
        out.push_back(c >= 0x20 && c < 0x7F ? char(c) : '?');
    }
    return out;
}

// Says a text on standard error once per device root.
void tellOnce(const std::string& text) {
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard guard(lock);
    if (told.insert(plat::deviceRoot().string() + "\n" + text).second) {
        std::fprintf(stderr, "quorble: %s\n", text.c_str());
    }
}

}  // namespace

void createSettingsKeys() {
    for (std::u16string_view path : {MakerKey, SettingsKey}) {
        plat::RegKey* key = nullptr;
        if (plat::regCreateKey(path, &key)) {
            plat::regCloseKey(key);
        }
    }
}

bool readLanguageSetting(std::int32_t& lcid) {
    plat::RegKey* key = nullptr;
    if (!plat::regOpenKey(SettingsKey, &key)) {
        return false;
    }
    lcid = 0;
    std::uint32_t value = 0;
    if (plat::regQueryDword(key, u"Lang", value)) {
        lcid = static_cast<std::int32_t>(value);
    }
    plat::regCloseKey(key);
    return true;
}

void writeLanguageSetting(std::int32_t lcid) {
    plat::RegKey* key = nullptr;
    if (plat::regOpenKey(SettingsKey, &key)) {
        plat::regSetDword(key, u"Lang", static_cast<std::uint32_t>(lcid));
        plat::regCloseKey(key);
    }
}

bool languageRecorded() {
    plat::RegKey* key = nullptr;
    if (!plat::regOpenKey(SettingsKey, &key)) {
        return false;
    }
    std::uint32_t value = 0;
    const bool recorded = plat::regQueryDword(key, u"Lang", value);
    plat::regCloseKey(key);
    return recorded;
}

std::u16string readInstallDir() {
    std::u16string folder;
    plat::RegKey* key = nullptr;
    if (plat::regOpenKey(InstallerKey, &key)) {
        if (!plat::regQueryString(key, u"InstallDir", folder, InstallDirMaxBytes)) {
            folder.clear();
        }
        plat::regCloseKey(key);
    }
    return folder;
}

std::u16string dataFolder() {
    const std::u16string folder = readInstallDir();
    if (folder.empty() || plat::isDirectory(folder)) {
        return folder;
    }
    const std::string shown = shownText(folder);
    // The game's own folder, gone (removed by hand, a removal that failed half-way): made again where the
    // installer makes it.
    if (sameFolder(folder, GameFolder) && plat::hostPath(folder).has_value()) {
        const std::size_t cut = folder.rfind(u'\\');
        if ((cut == 0 || plat::isDirectory(folder.substr(0, cut)) || plat::createDirectory(folder.substr(0, cut))) &&
            plat::createDirectory(folder)) {
            tellOnce("the installation folder " + shown + " was missing; it is made again for scores.dat and save.dat");
            return folder;
        }
    }
    tellOnce("the installation folder \"" + shown +
             "\" recorded in the registry is not a folder in the device; scores.dat and save.dat are kept at the "
             "device root instead");
    return {};
}
