// Fuzz harness: a language pack file, opened as a module and searched for everything the game asks of one.
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/memory_image.h"
#include "platform/image.h"
#include "platform/resources.h"
#include "platform/sound.h"

// Builds a module from the input and asks it for a fixed list of ids, each as every kind of
// resource in turn, whatever the pack holds under that id. Results are dropped: the harness has no
// check of its own, so a failure shows only as a crash or a sanitizer's report.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::Module* module = plat::moduleFromBytes(std::vector<std::uint8_t>(data, data + size));
    if (module == nullptr) return 0;
    const std::uint32_t ids[] = {1, 106, 107, 108, 111, 127, 131, 170, 176, 177, 178, 179, 180, 181, 40003, 40006, 40010};
    for (const std::uint32_t id : ids) {
        std::u16string text;
        plat::loadString(module, id, text);
        std::vector<plat::Accelerator> keys;
        plat::loadAccelerators(module, id, keys);
        std::vector<plat::MenuItemTemplate> menu;
        plat::loadMenuTemplate(module, id, menu);
        plat::DialogTemplate dialog;
        plat::loadDialogTemplate(module, id, dialog);
        plat::deleteBitmap(plat::loadBitmap(module, id));
        const auto icon = plat::findResource(module, plat::ResType::Icon, id);
        plat::RgbaImage image;
        plat::decodeIcon(icon.data(), icon.size(), 32, image);
        const auto wave = plat::findResource(module, plat::ResType::Wave, id);
        plat::WaveCue cue;
        plat::parseWave(wave, cue);
        // The work buffer stays at 1024 bytes here; the GIF and JPEG harnesses vary it by their
        // first byte, from 1 to 1 + 255 * 8 = 2041.
        fuzz::decodeFromMemory(plat::findResource(module, plat::ResType::Image, id), 1024);
    }
    // Comes after the loop because every lookup in it goes through the module.
    plat::freeLibrary(module);
    return 0;
}
