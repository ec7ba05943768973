// Fuzz harness: a replay's share code as a friend or a stranger might send it, judged by the strict verifier.
#include <string>
#include <vector>
#include <string_view>

#include "fuzz/harness.h"
#include "replay/share_code.h"
#include "replay/verify.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Every verdict says why it refuses, and nothing stands on a board that does not replay.
    const replay::Verdict verdict = replay::verifyCode(text, 99991231);
    if (!verdict.boardOk && verdict.reason.empty()) __builtin_trap();
    if (verdict.boardOk && !verdict.replays) __builtin_trap();
    if (verdict.replays && verdict.gameKey.size() != 64) __builtin_trap();
    // What reads, written again, reads back to the same bytes, whatever its version.
    replay::Replay decoded;
    std::string error;
    if (replay::decodeCode(text, decoded, error)) {
        const std::vector<std::uint8_t> bytes = replay::encodeBinary(decoded);
        replay::Replay again;
        if (!replay::decodeBinary(bytes.data(), bytes.size(), again, error) || replay::encodeBinary(again) != bytes) {
            __builtin_trap();
        }
    }
    return 0;
}
