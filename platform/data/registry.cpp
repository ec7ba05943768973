// The device registry: kept in memory, loaded from <device root>/Windows/registry.reg on first use and
// written back, crash-safely, after every change.
#include "platform/registry.h"

#include <mutex>
#include <vector>

#include "platform/data/device_root.h"
#include "platform/data/registry_text.h"
#include "platform/data/text.h"
#include "platform/files.h"

namespace plat {

struct RegKey {
    std::u16string folded;  // the key's case-folded path
};

namespace {

// A registry file is a few hundred bytes; anything beyond this is damage and is not read.
constexpr std::uintmax_t MaxFileBytes = 4 * 1024 * 1024;

struct State {
    std::mutex mutex;
    reg::Store store;
    bool loaded = false;
    std::uint64_t generation = 0;
};

State& state() {
    static State s;
    return s;
}

constexpr std::u16string_view RegistryFolder = u"\\Windows";
constexpr std::u16string_view RegistryFile = u"\\Windows\\registry.reg";

// Called with the mutex held. A new device root brings its own registry.
void ensureLoaded(State& s) {
    const std::uint64_t generation = deviceRootGeneration();
    if (s.loaded && s.generation == generation) return;
    s.loaded = true;
    s.generation = generation;
    s.store.clear();
    if (deviceRoot().empty()) return;
    std::vector<std::uint8_t> content;
    if (!readDeviceFile(RegistryFile, MaxFileBytes, content)) return;
    s.store = reg::fromText(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

// The file is replaced whole (see createAlways), so a crash at any moment leaves either the old registry or
// the new one, never a mix.
bool persist(const reg::Store& store) {
    if (deviceRoot().empty()) return true;  // no device root: the registry lives in memory only
    makeDeviceFolder(RegistryFolder);
    File* file = createAlways(RegistryFile);
    if (file == nullptr) return false;
    const std::string text = reg::toText(store);
    std::uint32_t written = 0;
    const bool wrote = writeFile(file, text.data(), static_cast<std::uint32_t>(text.size()), written);
    return closeFile(file) && wrote;
}

// Applies a change to a copy and keeps it only once it is on the disk, so a failed write changes nothing.
template <typename Change>
bool changeKey(RegKey* key, Change change) {
    if (key == nullptr) return false;
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    reg::Store copy = s.store;
    auto it = copy.find(key->folded);
    if (it == copy.end() && key->folded.empty()) it = copy.emplace(std::u16string(), reg::Key{}).first;
    if (it == copy.end() || !change(it->second)) return false;
    if (!persist(copy)) return false;
    s.store = std::move(copy);
    return true;
}

// Runs `read` on a value under the lock; false when the key or the value is missing.
template <typename Read>
bool queryValue(RegKey* key, std::u16string_view name, Read read) {
    if (key == nullptr) return false;
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    const auto k = s.store.find(key->folded);
    if (k == s.store.end()) return false;
    const auto v = k->second.values.find(text::folded(name));
    return v != k->second.values.end() && read(v->second);
}

// Sets a value of either type, keeping the spelling of its name from when it was first set.
bool setValue(RegKey* key, std::u16string_view name, const reg::Value& value) {
    return changeKey(key, [&](reg::Key& k) {
        reg::Value& v = k.values[text::folded(name)];
        const std::u16string spelling = v.name.empty() ? std::u16string(name) : v.name;
        v = value;
        v.name = spelling;
        return true;
    });
}

}  // namespace

bool regCreateKey(std::u16string_view path, RegKey** out) {
    const auto normal = reg::normalKeyPath(path);
    if (!normal || out == nullptr) return false;
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    std::u16string folded = text::folded(*normal);
    if (s.store.count(folded) == 0) {
        reg::Store copy = s.store;
        reg::addKey(copy, *normal);
        if (!persist(copy)) return false;
        s.store = std::move(copy);
    }
    *out = new RegKey{std::move(folded)};
    return true;
}

bool regOpenKey(std::u16string_view path, RegKey** out) {
    const auto normal = reg::normalKeyPath(path);
    if (!normal || out == nullptr) return false;
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    std::u16string folded = text::folded(*normal);
    // The root key always exists, as it does on the handheld.
    if (!folded.empty() && s.store.count(folded) == 0) return false;
    *out = new RegKey{std::move(folded)};
    return true;
}

void regCloseKey(RegKey* key) { delete key; }

bool regQueryDword(RegKey* key, std::u16string_view name, std::uint32_t& out) {
    return queryValue(key, name, [&](const reg::Value& value) {
        if (!value.isDword) return false;
        out = value.dword;
        return true;
    });
}

bool regQueryString(RegKey* key, std::u16string_view name, std::u16string& out, std::uint32_t maxBytes) {
    return queryValue(key, name, [&](const reg::Value& value) {
        // Like the handheld: a text that does not fit with its zero is not read at all.
        if (value.isDword || (std::uint64_t(value.text.size()) + 1) * 2 > maxBytes) return false;
        out = value.text;
        return true;
    });
}

bool regSetDword(RegKey* key, std::u16string_view name, std::uint32_t value) {
    return setValue(key, name, reg::Value{{}, true, value, {}});
}

bool regSetString(RegKey* key, std::u16string_view name, std::u16string_view value) {
    return setValue(key, name, reg::Value{{}, false, 0, std::u16string(value)});
}

bool regDeleteValue(RegKey* key, std::u16string_view name) {
    return changeKey(key, [&](reg::Key& k) { return k.values.erase(text::folded(name)) != 0; });
}

bool regDeleteKey(std::u16string_view path) {
    const auto normal = reg::normalKeyPath(path);
    if (!normal || normal->empty()) return false;
    const std::u16string folded = text::folded(*normal);
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    if (s.store.count(folded) == 0) return false;
    reg::Store copy = s.store;
    const std::u16string below = folded + u'\\';
    std::erase_if(copy, [&](const auto& entry) {
        return entry.first == folded || entry.first.compare(0, below.size(), below) == 0;
    });
    if (!persist(copy)) return false;
    s.store = std::move(copy);
    return true;
}

}  // namespace plat
