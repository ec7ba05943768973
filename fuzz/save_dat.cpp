// Fuzz harness: "save.dat" as the game reads it to resume, from a file in a scratch device folder.
#include "fuzz/device_file.h"
#include "fuzz/harness.h"
#include "game/game.h"
#include "store/data_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::putDeviceFile("save.dat", data, size);
    Game game;
    if (!readSavedGame(game)) return 0;
    // What resuming derives from the fields on its own: the level's target and the board's state.
    const std::int32_t target = levelTargetFor(game.extremeMode, game.level);
    game.board.extreme = game.extremeMode;
    const bool stuck = game.board.noMovesLeft();
    return target < 0 && stuck ? 1 : 0;
}
