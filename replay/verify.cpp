// The strict verifier: bounds first, then the replay on a bare board, then the day's-board questions.
#include "replay/verify.h"

#include "replay/board_replay.h"
#include "replay/daily.h"
#include "replay/share_code.h"

namespace replay {
namespace {

// Decides in two steps what a share code is worth: whether its moves replay, and then whether the
// game may stand on its day's board. verifyCode and verifyBinary bound the size, decode, and pass
// the replay to judge, which starts from a Verdict whose defaults refuse and sets its answers as
// the checks are met. The order of the checks picks the refusal reported when several apply.
// Figures and game key are filled once the replay succeeds, so a refusal after that still carries
// them.
Verdict judge(const Replay& replay, std::uint32_t today) {
    Verdict v;
    v.version = replay.version;
    v.extreme = replay.extreme;
    v.date = replay.dailyDate;
    if (replay.moveCount() > MaxVerifiedMoves) {
        v.refusal = Refusal::TooLong;
        v.reason = "it holds more moves than the verifier replays (" + std::to_string(MaxVerifiedMoves) + ")";
        return v;
    }
    Outcome outcome;
    if (!replayOnBoard(replay, outcome, v.reason, {}, true)) {
        // A failure that names no refusal of its own counts as DoesNotReplay, so a failed replay
        // is not reported as None.
        v.refusal = outcome.refusal == Refusal::None ? Refusal::DoesNotReplay : outcome.refusal;
        return v;
    }
    v.replays = true;
    v.score = outcome.score;
    v.level = outcome.level;
    v.ended = outcome.ended;
    v.moves = outcome.moves;
    v.gameKey = outcome.gameKey;
    const auto refuse = [&](Refusal refusal, std::string reason) {
        v.refusal = refusal;
        v.reason = std::move(reason);
        return v;
    };
    if (replay.version < 2) {
        return refuse(Refusal::Version, "it is a replay of format " + std::to_string(replay.version) +
                                            ", whose later boards and luck were the player's to choose");
    }
    if (replay.dailyDate == 0) return refuse(Refusal::Ordinary, "it is not a game of a day's board");
    // YYYYMMDD numbers sort as their dates do, so a plain comparison is enough.
    if (replay.dailyDate > today) {
        return refuse(Refusal::FutureDate, "its date, " + dateText(replay.dailyDate) + ", is after today, " +
                                               dateText(today));
    }
    if (!replay.ended) return refuse(Refusal::Unfinished, "the game has not ended");
    if (outcome.hintDraws) {
        return refuse(Refusal::HintDraws, "its moves say the hint search drew from the board's generator, "
                                          "which a daily game never lets it do");
    }
    v.boardOk = true;
    v.refusal = Refusal::None;
    return v;
}

}  // namespace

const char* refusalName(Refusal refusal) {
    // Without a default case a compiler can point out a missing name; the last return takes a
    // value outside the enumeration.
    switch (refusal) {
    case Refusal::None: return "none";
    case Refusal::TooLong: return "too-long";
    case Refusal::Unreadable: return "unreadable";
    case Refusal::DoesNotReplay: return "does-not-replay";
    case Refusal::TooMuchWork: return "too-much-work";
    case Refusal::Version: return "version";
    case Refusal::Ordinary: return "ordinary";
    case Refusal::Unfinished: return "unfinished";
    case Refusal::BadDate: return "bad-date";
    case Refusal::FutureDate: return "future-date";
    case Refusal::FirstBoard: return "first-board";
    case Refusal::LaterBoard: return "later-board";
    case Refusal::Resume: return "resume";
    case Refusal::HintDraws: return "hint-draws";
    }
    return "unknown";
}

Verdict verifyCode(std::string_view code, std::uint32_t today, Replay* decoded) {
    Verdict v;
    if (code.size() > MaxVerifiedCodeLength) {
        v.refusal = Refusal::TooLong;
        v.reason = "the code is longer than the verifier reads (" + std::to_string(MaxVerifiedCodeLength) +
                   " characters)";
        return v;
    }
    Replay replay;
    // v still carries its default refusal, Unreadable, and the decoder has put its message in the
    // reason.
    if (!decodeCode(code, replay, v.reason)) return v;
    // Handed over before judging, so the caller gets the replay even when the verdict refuses it;
    // `decoded` is left alone when the code does not read.
    if (decoded != nullptr) *decoded = replay;
    return judge(replay, today);
}

Verdict verifyBinary(const std::uint8_t* data, std::size_t size, std::uint32_t today, Replay* decoded) {
    Verdict v;
    // Four characters carry three bytes, so 65536 characters correspond to 49152 bytes.
    if (size > MaxVerifiedCodeLength / 4 * 3) {
        v.refusal = Refusal::TooLong;
        v.reason = "the replay is longer than the verifier reads";
        return v;
    }
    Replay replay;
    if (!decodeBinary(data, size, replay, v.reason)) return v;
    if (decoded != nullptr) *decoded = replay;
    return judge(replay, today);
}

}  // namespace replay
