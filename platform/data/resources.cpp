// Resource modules: the program's own, language packs read from device files, and typed lookups in them.
#include "platform/resources.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>

#include "platform/data/device_root.h"
#include "platform/data/module.h"
#include "platform/files.h"

namespace plat {

namespace {

// No pack comes near this; a bigger file is refused rather than read into memory.
constexpr std::uintmax_t MaxLibraryBytes = 64u * 1024u * 1024u;

Module& appModuleStorage() {
    static Module module;
    return module;
}

bool fillModule(std::vector<std::uint8_t> bytes, Module& out) {
    auto entries = resfmt::readContainer(bytes);
    if (!entries) return false;
    out.bytes = std::move(bytes);
    out.entries = std::move(*entries);
    return true;
}

// A resource's bytes; an empty resource is still found, which the callers tell from a missing one.
std::optional<std::span<const std::uint8_t>> lookup(const Module* module, ResType type, std::uint32_t id) {
    if (module == nullptr) return std::nullopt;
    const resfmt::Entry key{static_cast<std::uint16_t>(type), id, 0, 0};
    const auto it = std::lower_bound(module->entries.begin(), module->entries.end(), key,
                                     [](const resfmt::Entry& a, const resfmt::Entry& b) {
                                         return std::tie(a.type, a.id) < std::tie(b.type, b.id);
                                     });
    if (it == module->entries.end() || it->type != key.type || it->id != id) return std::nullopt;
    return std::span<const std::uint8_t>(module->bytes).subspan(it->offset, it->size);
}

}  // namespace

void setAppModuleBytes(std::span<const std::uint8_t> compiled) {
    // A copy, so that callers may hand over bytes that do not outlive the call; bad bytes leave no resources.
    Module fresh;
    fillModule(std::vector<std::uint8_t>(compiled.begin(), compiled.end()), fresh);
    appModuleStorage() = std::move(fresh);
}

Module* appModule() { return &appModuleStorage(); }

Module* moduleFromBytes(std::vector<std::uint8_t> bytes) {
    auto module = std::make_unique<Module>();
    if (!fillModule(std::move(bytes), *module)) return nullptr;
    return module.release();
}

std::span<const std::uint8_t> findResource(const Module* module, ResType type, std::uint32_t id) {
    return lookup(module, type, id).value_or(std::span<const std::uint8_t>{});
}

bool hasResource(const Module* module, ResType type, std::uint32_t id) {
    return lookup(module, type, id).has_value();
}

bool loadString(const Module* module, std::uint32_t id, std::u16string& out) {
    const auto data = lookup(module, ResType::String, id);
    return data && resfmt::decodeString(*data, out);
}

bool loadAccelerators(const Module* module, std::uint32_t id, std::vector<Accelerator>& out) {
    const auto data = lookup(module, ResType::Accelerators, id);
    return data && resfmt::decodeAccelerators(*data, out);
}

bool loadMenuTemplate(const Module* module, std::uint32_t id, std::vector<MenuItemTemplate>& out) {
    const auto data = lookup(module, ResType::Menu, id);
    return data && resfmt::decodeMenu(*data, out);
}

bool loadDialogTemplate(const Module* module, std::uint32_t id, DialogTemplate& out) {
    const auto data = lookup(module, ResType::Dialog, id);
    return data && resfmt::decodeDialog(*data, out);
}

Module* loadLibrary(std::u16string_view devicePath) {
    // Only the named file is read, and only as data: a pack never brings code with it.
    std::vector<std::uint8_t> bytes;
    if (!readDeviceFile(devicePath, MaxLibraryBytes, bytes)) return nullptr;
    return moduleFromBytes(std::move(bytes));
}

void freeLibrary(Module* module) {
    if (module == appModule()) return;
    delete module;
}

}  // namespace plat
