// Registry access for the settings keys, the language value and the installer's folder value.
#include "store/settings.h"

#include "platform/registry.h"

namespace {

constexpr std::u16string_view MakerKey = u"SOFTWARE\\Brellix";
constexpr std::u16string_view SettingsKey = u"SOFTWARE\\Brellix\\Quorble";
constexpr std::u16string_view InstallerKey = u"\\SOFTWARE\\Apps\\Brellix Quorble";
constexpr std::uint32_t InstallDirMaxBytes = 520;  // 260 UTF-16 units, the zero included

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
