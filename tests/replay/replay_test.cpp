// The share code's round trip, the verifier on whole random games, hostile codes, and the daily seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "replay/board_replay.h"
#include "replay/daily.h"
#include "replay/random_game.h"
#include "replay/recorder.h"
#include "replay/share_code.h"

namespace {

using replay::Replay;

// The default of -1 asks for a game played in one go. A move number makes the game stop there and
// go on as a resumed one, which adds a segment with a snapshot.
Replay game(bool extreme, std::uint32_t seed, std::int32_t resumeAfter = -1) {
    replay::RandomGameOptions options;
    options.extreme = extreme;
    options.seed = seed;
    options.resumeAfter = resumeAfter;
    return replay::playRandomGame(options);
}

// The result of replayOnBoard is dropped, so the caller has to look at error. After a failure the
// list holds just the scores seen up to then.
std::vector<std::int32_t> scoresAfterEachMove(const Replay& r, std::string& error, replay::Outcome& outcome) {
    std::vector<std::int32_t> scores;
    replay::replayOnBoard(r, outcome, error, [&](const Board&, std::int32_t score) { scores.push_back(score); });
    return scores;
}

// The binary form with its version byte set and its checksum made right again.
std::string withVersion(const Replay& r, std::uint8_t version) {
    // The last four bytes are the checksum of those before them, lowest byte first: 0x11223344 is
    // stored as 44 33 22 11. It has to be computed after the version is changed, or the reader
    // would complain about the checksum instead of the version.
    std::vector<std::uint8_t> bytes = replay::encodeBinary(r);
    bytes[0] = version;
    const std::uint32_t crc = replay::crc32(bytes.data(), bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + std::size_t(i)] = static_cast<std::uint8_t>(crc >> (8 * i));
    return replay::codeText(bytes);
}

// Sends whole games through text and back, then replays the decoded copy, so a value lost in the
// code shows up either in the bytes or in the result.
TEST(ShareCode, WholeGamesOfBothRuleSetsRoundTripAndVerify) {
    for (const bool extreme : {false, true}) {
        std::int32_t highestLevel = 0;
        for (std::uint32_t seed = 1; seed <= 5; ++seed) {
            // Seed 3 is resumed after 25 moves, so both rule sets also carry a game with a
            // snapshot through the code.
            const Replay original = game(extreme, seed, seed == 3 ? 25 : -1);
            ASSERT_TRUE(original.ended);
            highestLevel = std::max(highestLevel, original.finalLevel);
            const std::string code = replay::encodeCode(original);
            EXPECT_EQ(code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
                      std::string::npos);
            Replay decoded;
            std::string error;
            // Spaces in front, a full address and a line break behind: the reader must find the
            // code in text as it gets pasted.
            const std::string address = "  https://example.org/quorble#replay=" + code + "\n";
            ASSERT_TRUE(replay::decodeCode(address, decoded, error)) << error;
            // Comparing the encoded bytes covers whatever the format stores, without listing the
            // fields here.
            EXPECT_EQ(replay::encodeBinary(decoded), replay::encodeBinary(original));
            replay::Outcome outcome;
            ASSERT_TRUE(replay::replayOnBoard(decoded, outcome, error)) << error;
            EXPECT_EQ(outcome.score, original.finalScore);
            EXPECT_EQ(outcome.level, original.finalLevel);
            EXPECT_TRUE(outcome.ended);
        }
        EXPECT_GE(highestLevel, 2) << "games that never leave their first board test little";
    }
}

TEST(Verifier, AnUnfinishedGameReplaysUpToWhereItStands) {
    replay::RandomGameOptions options;
    options.extreme = true;
    options.seed = 9;
    // The limit has to stop the game before it ends by itself, which the assertion on ended
    // confirms for this seed.
    options.maxMoves = 40;
    const Replay r = replay::playRandomGame(options);
    ASSERT_FALSE(r.ended);
    replay::Outcome outcome;
    std::string error;
    ASSERT_TRUE(replay::replayOnBoard(r, outcome, error)) << error;
    EXPECT_FALSE(outcome.ended);
    EXPECT_EQ(outcome.moves, 40u);
    EXPECT_EQ(outcome.score, r.finalScore);
}

// What the verifier refuses in a code whose checksum is right: a forged game, not a damaged one.
TEST(Verifier, RefusesGamesThatDoNotFollow) {
    // Resumed after 30 moves, because the case about the saved game needs a resumed segment to
    // alter.
    const Replay original = game(false, 4, 30);
    struct Case {
        const char* what;
        void (*alter)(Replay&);
        const char* message;
    };
    // The alterations capture nothing, so they convert to plain function pointers. The message
    // part must be specific enough to show that the intended rule refused the game and not another
    // one.
    const Case cases[] = {
        {"an edited score", [](Replay& r) { r.finalScore += 10; }, "points, but its moves make"},
        {"an edited level", [](Replay& r) { r.finalLevel += 1; }, "its moves reach level"},
        {"an ending claimed", [](Replay& r) { r.ended = false; }, "claims an unfinished game"},
        {"hint draws no whole search makes", [](Replay& r) {
             r.segments[0].moves[3].idleDraws = 1;
             // A pause of 20 s, so that the number of draws is at fault and not the time available
             // for them.
             r.segments[0].moves[3].waitTenths = 200;
         }, "could not have drawn"},
        {"more hint searches than the pause allows", [](Replay& r) {
             // 88 draws stand for four searches of 22. The pause of 19.8 s leaves room for three,
             // counting the late one, so the claim is one too many.
             r.segments[0].moves[3].idleDraws = 22 * 4;
             r.segments[0].moves[3].waitTenths = 198;  // under 20 s: twice, and once taken late
         }, "than its pause allows"},
        {"a wait beyond what the verifier follows", [](Replay& r) {
             r.segments[0].moves[3].idleDraws = 4000022;
             // About 107 million seconds, more than three years, in a single pause.
             r.segments[0].moves[3].waitTenths = 1u << 30;
         }, "waits longer"},
        {"a second board before the first level ends", [](Replay& r) {
             // Cuts the first segment down to two moves, so the segment after it starts while the
             // first level is still unfinished.
             r.segments[0].moves.resize(2);
         }, "before its level was finished"},
        {"a saved game that does not continue the record", [](Replay& r) {
             for (auto& s : r.segments) if (s.resumed) s.snapshot.levelPoints += 2;
         }, "not where the recorded game stood"},
        {"a daily date on an ordinary board", [](Replay& r) { r.dailyDate = 20261215; }, "is not the one of 2026-12-15"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that the alterations do not add up.
        Replay altered = original;
        c.alter(altered);
        Replay decoded;
        std::string error;
        // Encoding the altered game gives it a matching checksum. The reader must therefore accept
        // it, which leaves the refusal to the replay.
        ASSERT_TRUE(replay::decodeCode(replay::encodeCode(altered), decoded, error)) << c.what << ": " << error;
        replay::Outcome outcome;
        EXPECT_FALSE(replay::replayOnBoard(decoded, outcome, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// The one table of damaged and foreign codes: each is refused by the reader with a message, never trusted.
TEST(ShareCode, RefusesDamagedAndForeignCodes) {
    const std::string code = replay::encodeCode(game(true, 2));
    std::string changedMove = code;
    // Picks B when the character is already A, so the code really changes.
    changedMove[code.size() / 2] = changedMove[code.size() / 2] == 'A' ? 'B' : 'A';
    // A fixed seed, so the random text is the same on every run and its expected message stays
    // valid.
    std::mt19937 rng(7);
    std::string randomBytes;
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    for (int i = 0; i < 300; ++i) randomBytes.push_back(alphabet[rng() % 64]);
    struct Case {
        const char* what;
        std::string text;
        const char* message;
    };
    // The cut drops at least five characters and rounds down to a multiple of four: a code of 103
    // characters keeps 96, which hold 72 bytes. One character more adds just 6 bits, less than a
    // byte, and gives the different message. Four characters hold three bytes, too few even for
    // the checksum.
    const Case cases[] = {
        {"a changed move", changedMove, "checksum"},
        // Cut at a whole number of bytes (4 characters hold 3), so that only the checksum can tell.
        {"a truncated code", code.substr(0, (code.size() - 5) / 4 * 4), "checksum"},
        {"a code cut to a few characters", code.substr(0, 4), "too short"},
        {"added characters", code + "AAAA", "checksum"},  // three whole bytes more
        {"a character that ends in a part of a byte", code.substr(0, (code.size() - 5) / 4 * 4 + 1), "cut off"},
        {"a wrong version", withVersion(game(true, 2), 7), "format 7"},
        {"random characters", randomBytes, "format"},
        {"a character outside the alphabet", code.substr(0, 10) + "+" + code.substr(11), "not part of a replay code"},
        {"nothing", "   ", "empty"},
        {"an address without a code", "https://example.org/#replay=", "empty"},
    };
    for (const Case& c : cases) {
        Replay out;
        std::string error;
        EXPECT_FALSE(replay::decodeCode(c.text, out, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

// Lengths run from 0 to 63 bytes, so the empty input and ones shorter than a checksum are covered
// too.
TEST(ShareCode, RandomBytesNeverPassAsAReplay) {
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::uint8_t> bytes(rng() % 64);
        for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
        // With the right version byte the input gets past the format check and reaches the ones
        // behind it.
        if (!bytes.empty()) bytes[0] = replay::FormatVersion;
        Replay out;
        std::string error;
        EXPECT_FALSE(replay::decodeBinary(bytes.data(), bytes.size(), out, error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(Daily, TheSeedOfADateIsFixedAndTheDateIsUtc) {
    // 2026-12-15 00:00 UTC and one tick before it.
    constexpr std::uint64_t midnight = 134417664000000000ULL;
    // The clock counts ticks of 100 ns from the start of 1601, so a day has 864000000000 of them.
    // This midnight is exactly 155576 days, and one tick less still belongs to the day before.
    EXPECT_EQ(replay::utcDate(midnight), 20261215u);
    EXPECT_EQ(replay::utcDate(midnight - 1), 20261214u);
    EXPECT_EQ(replay::utcDate(0), 16010101u);
    EXPECT_EQ(replay::utcDate(133485408000000000ULL), 20240101u);
    EXPECT_EQ(replay::utcDate(133536384000000000ULL), 20240229u);  // a leap day
    // The seed of a date is part of the format: every copy of the game, now and later, must give the same board.
    EXPECT_EQ(replay::dailySeed(20261215), 0x79932E3Bu);
    EXPECT_NE(replay::dailySeed(20261215), replay::dailySeed(20261216));
}

// The observer should be called once for each move, with the running score. Equal neighbours are
// allowed, so a score may stand still but not fall.
TEST(Verifier, TheObserverSeesEveryMoveAndTheScoreGrowsOnly) {
    const Replay r = game(false, 6);
    replay::Outcome outcome;
    std::string error;
    const std::vector<std::int32_t> scores = scoresAfterEachMove(r, error, outcome);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(scores.size(), r.moveCount());
    for (std::size_t i = 1; i < scores.size(); ++i) EXPECT_GE(scores[i], scores[i - 1]);
    EXPECT_EQ(scores.back(), r.finalScore);
}

}  // namespace

namespace {

// A record is continued by a resumed game only when the saved game is where its moves left the game.
TEST(Recorder, ContinuesARecordOnlyFromWhereItsMovesLeftTheGame) {
    // Stops after 30 moves to get a game that can still be continued, then gives the recorder one
    // snapshot that fits and one that does not.
    replay::RandomGameOptions options;
    options.seed = 12;
    options.maxMoves = 30;
    const Replay earlier = replay::playRandomGame(options);
    ASSERT_FALSE(earlier.ended);
    // Where the game stands: the same moves on a bare board.
    replay::BoardGame game(earlier);
    replay::Fault fault;
    for (std::size_t i = 0; i < earlier.segments.size(); ++i) {
        // The flag is true for the first segment only. Segments have to be entered and played in
        // order, since the board carries over from one to the next.
        ASSERT_TRUE(game.enter(earlier.segments[i], i == 0, fault)) << fault.message;
        for (const replay::Move& move : earlier.segments[i].moves) {
            ASSERT_TRUE(game.play(move, fault)) << fault.message;
        }
    }
    replay::Snapshot where;
    where.level = game.level();
    where.totalPoints = game.totalPoints();
    where.levelPoints = game.levelPoints();
    // Cells are stored column by column: index 37 is column 3, row 7.
    for (std::int32_t i = 0; i < 100; ++i) {
        where.cells[std::size_t(i)] = static_cast<std::int8_t>(game.board().cellAt(i / 10, i % 10));
    }

    replay::Recorder recorder;
    recorder.resumed(false, where, 1, 0, 0, &earlier);
    // The earlier segments are kept and the resumed game adds one of its own.
    EXPECT_EQ(recorder.replay().segments.size(), earlier.segments.size() + 1);

    replay::Snapshot elsewhere = where;
    // One cell is enough to break the match. The remainder keeps the value in 0..4, turning 4 into
    // 0, so the snapshot still holds an ordinary bubble there.
    elsewhere.cells[0] = static_cast<std::int8_t>((elsewhere.cells[0] + 1) % 5);
    // The same recorder is used again, so this also shows that the record from the first call is
    // dropped and not added to.
    recorder.resumed(false, elsewhere, 1, 0, 0, &earlier);
    // Has to hold before the next line may index the first segment.
    ASSERT_EQ(recorder.replay().segments.size(), 1u);
    EXPECT_TRUE(recorder.replay().segments[0].resumed);
}

}  // namespace
