// Fuzz harness: a replay's share code as a friend might send it, read and then replayed by the verifier.
#include <string>
#include <string_view>

#include "fuzz/harness.h"
#include "replay/board_replay.h"
#include "replay/share_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    replay::Replay decoded;
    std::string error;
    if (replay::decodeCode(text, decoded, error)) {
        // What was read holds a game or is refused with a reason; either way within its limits.
        replay::Outcome outcome;
        if (!replay::replayOnBoard(decoded, outcome, error) && error.empty()) __builtin_trap();
    } else if (error.empty()) {
        __builtin_trap();  // every refusal says why
    }
    return 0;
}
