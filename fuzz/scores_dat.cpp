// Fuzz harness: "scores.dat" as the game reads it at start-up, from a file in a scratch device folder.
#include "fuzz/device_file.h"
#include "fuzz/harness.h"
#include "game/game.h"
#include "store/data_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::putDeviceFile("scores.dat", data, size);
    Game game;
    if (!readScoreFile(game)) return 0;
    // Every name slot stays a terminated text, however the file filled it.
    std::size_t units = 0;
    for (const auto* names : {&game.extremeNames, &game.classicNames}) {
        for (const auto& slot : *names) units += std::u16string_view(slot).size();
    }
    if (units > 2u * TableSize * (NameLength - 1)) __builtin_trap();
    return 0;
}
