// Fuzz harness: "lastgame.dat" and "replays.dat" as the game reads them, from a file in a scratch device folder; the
// first byte chooses the file, the rest is its content.
#include <string>

#include "fuzz/device_file.h"
#include "fuzz/harness.h"
#include "game/game.h"
#include "replay/share_code.h"
#include "store/replay_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // Built as the game is, as the other data-file harnesses do: its settings keys, and the libraries in link order.
    Game game;
    if (data[0] % 2 == 0) {
        fuzz::putDeviceFile("lastgame.dat", data + 1, size - 1);
        replay::Replay last;
        if (readLastReplay(last)) replay::encodeCode(last);
        return 0;
    }
    fuzz::putDeviceFile("replays.dat", data + 1, size - 1);
    const ScoreReplays kept = readScoreReplays();
    for (const auto& bytes : kept.replays) {
        replay::Replay entry;
        std::string error;
        if (!bytes.empty() && !replay::decodeBinary(bytes.data(), bytes.size(), entry, error) && error.empty()) {
            __builtin_trap();  // every refusal says why
        }
    }
    return 0;
}
