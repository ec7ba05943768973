// The strict verifier: forged codes refused for the day's board with their reasons, honest daily games accepted
// (resumed ones too), one key per game whatever the code's spelling, the work bounds, and the daily seeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "replay/board_replay.h"
#include "replay/daily.h"
#include "replay/random_game.h"
#include "replay/sha256.h"
#include "replay/share_code.h"
#include "replay/verify.h"

namespace {

using replay::Refusal;
using replay::Replay;

constexpr std::uint32_t Today = 20261219;

Replay daily(bool extreme, std::uint32_t seed, std::uint32_t date = Today, std::int32_t resumeAfter = -1,
             std::int32_t maxMoves = 100000, std::uint8_t version = replay::FormatVersion) {
    replay::RandomGameOptions options;
    options.version = version;
    options.extreme = extreme;
    options.seed = seed;
    options.dailyDate = date;
    options.resumeAfter = resumeAfter;
    options.maxMoves = maxMoves;
    return replay::playRandomGame(options);
}

// A daily game that reaches its third level, so that later boards and their seeds are there to forge.
Replay longDaily(bool extreme, std::uint32_t date = Today) {
    for (std::uint32_t seed = 1;; ++seed) {
        Replay r = daily(extreme, seed, date);
        std::int32_t boards = 0;
        for (const auto& s : r.segments) boards += s.resumed ? 0 : 1;
        if (boards >= 3) return r;
    }
}

// The first index of a resumed segment, which the random player puts after `resumeAfter` moves.
std::size_t resumedAt(const Replay& r) {
    for (std::size_t i = 0; i < r.segments.size(); ++i) {
        if (r.segments[i].resumed) return i;
    }
    return r.segments.size();
}

// The score and level a game's moves make, written into its claims: a forger keeps the claims consistent.
Replay claimed(Replay r) {
    replay::Outcome outcome;
    std::string error;
    replay::replayOnBoard(r, outcome, error, {}, false);
    r.finalScore = outcome.score;
    r.finalLevel = outcome.level;
    r.ended = outcome.ended;
    return r;
}

// Every calendar day the format knows, first to last.
std::vector<std::uint32_t> allDays() {
    std::vector<std::uint32_t> days;
    days.reserve(2932897);
    for (std::uint32_t d = 19700101;; d = replay::addDays(d, 1)) {
        days.push_back(d);
        if (d == 99991231) return days;
    }
}

std::pair<std::uint32_t, std::uint32_t> oldTwinDays() {
    std::vector<std::pair<std::uint32_t, std::uint32_t>> seeds;  // version 1's first seed without bit 31, its day
    for (const std::uint32_t d : allDays()) seeds.emplace_back(replay::dailySeed(d) & 0x7FFFFFFFu, d);
    std::sort(seeds.begin(), seeds.end());
    for (std::size_t i = 1; i < seeds.size(); ++i) {
        if (seeds[i].first == seeds[i - 1].first) return {seeds[i - 1].second, seeds[i].second};
    }
    return {0, 0};
}

replay::Verdict verify(const Replay& r, std::uint32_t today = Today) {
    return replay::verifyCode(replay::encodeCode(r), today);
}

TEST(Verify, HonestDailyGamesMayStandOnTheBoardInBothRuleSets) {
    for (const bool extreme : {false, true}) {
        for (std::uint32_t seed = 1; seed <= 8; ++seed) {
            // Every other game is quit and resumed, once at rest and once in the middle of the first level.
            const Replay r = daily(extreme, seed, Today, seed % 2 == 0 ? std::int32_t(seed * 3) : -1);
            ASSERT_TRUE(r.ended);
            const replay::Verdict v = verify(r);
            EXPECT_TRUE(v.boardOk) << (extreme ? "Extreme " : "Classic ") << seed << ": " << v.reason;
            EXPECT_EQ(v.refusal, Refusal::None);
            EXPECT_EQ(v.score, r.finalScore);
            EXPECT_EQ(v.level, r.finalLevel);
            EXPECT_EQ(v.date, Today);
            EXPECT_EQ(v.gameKey.size(), 64u);
            // A game begun yesterday is judged by its own date; the day it may stand on is the server's choice.
            EXPECT_TRUE(verify(r, replay::addDays(Today, 1)).boardOk);
        }
    }
}

// Each forgery keeps its checksum right and its claims consistent with its moves, as a cheater's program would.
TEST(Verify, ForgedCodesAreRefusedForTheBoardWithTheirReason) {
    const Replay classic = longDaily(false);
    const Replay extreme = longDaily(true);
    const Replay resumedClassic = daily(false, 4, Today, 12);
    ASSERT_LT(resumedAt(resumedClassic), resumedClassic.segments.size());
    const Replay otherDay = longDaily(false, 20261101);
    // Two days whose first boards were one in version 1: their seeds differ only in bit 31, which no draw reads.
    const auto [day, twin] = oldTwinDays();

    struct Case {
        const char* what;
        std::function<Replay()> forge;
        Refusal refusal;
        bool replays;  // whether the code still replays as a game (only the board refuses it)
    };
    const std::vector<Case> cases = {
        {"a daily game of version 1", [&] { return daily(false, 2, Today, -1, 100000, 1); }, Refusal::Version, true},
        {"an ordinary game", [&] { return daily(false, 2, 0); }, Refusal::Ordinary, true},
        {"an unfinished game", [&] { return claimed(daily(true, 3, Today, -1, 20)); }, Refusal::Unfinished, true},
        {"a resumed game first, holding a board and points of its own", [&] {
             Replay r = classic;
             replay::Segment s = resumedClassic.segments[resumedAt(resumedClassic)];
             s.snapshot.totalPoints = 999999999;
             r.segments.insert(r.segments.begin(), s);
             return claimed(r);
         }, Refusal::FirstBoard, false},
        {"a resume whose generator is not where the game stood", [&] {
             Replay r = resumedClassic;
             r.segments[resumedAt(r)].seed += 1;
             return claimed(r);
         }, Refusal::Resume, false},
        {"a resume whose count of dropped bubbles is not the game's", [&] {
             Replay r = daily(true, 2, Today, 30);
             r.segments[resumedAt(r)].dropCounter = (r.segments[resumedAt(r)].dropCounter + 7) % 30;
             return claimed(r);
         }, Refusal::Resume, false},
        {"a resume onto another board", [&] {
             Replay r = resumedClassic;
             auto& cells = r.segments[resumedAt(r)].snapshot.cells;
             cells[55] = static_cast<std::int8_t>((cells[55] + 1) % 5);
             return claimed(r);
         }, Refusal::Resume, false},
        {"a chosen seed for a later board", [&] {
             Replay r = classic;
             r.segments[1].seed ^= 0x1234;
             return claimed(r);
         }, Refusal::LaterBoard, false},
        {"levels spliced from another day's game", [&] {
             Replay r = classic;
             r.segments.resize(2);
             for (std::size_t i = 2; i < otherDay.segments.size(); ++i) r.segments.push_back(otherDay.segments[i]);
             return claimed(r);
         }, Refusal::LaterBoard, false},
        {"moves spliced from another game of the day", [&] {
             Replay r = classic;
             const Replay other = daily(false, 77);
             auto& moves = r.segments.front().moves;
             moves.resize(moves.size() / 2);
             const auto& more = other.segments.front().moves;
             moves.insert(moves.end(), more.begin() + std::ptrdiff_t(more.size() / 2), more.end());
             r.segments.resize(1);
             return r;  // still claiming the score of the game it began as
         }, Refusal::DoesNotReplay, false},
        {"hint draws in a daily game", [&] {
             Replay r = extreme;
             r.segments.front().moves[5].idleDraws = 44;
             r.segments.front().moves[5].waitTenths = 250;
             return r;
         }, Refusal::HintDraws, true},
        {"a day that is not in the calendar", [&] { Replay r = classic; r.dailyDate = 20251399; return r; },
         Refusal::BadDate, false},
        {"the 31st of a 30-day month", [&] { Replay r = classic; r.dailyDate = 20260431; return r; },
         Refusal::BadDate, false},
        {"a day after today", [&] { return longDaily(false, 20991231); }, Refusal::FutureDate, true},
        {"the last day the format knows", [&] { return longDaily(true, 99991231); }, Refusal::FutureDate, true},
        {"a game claimed for the day that shared its first board in version 1", [&, day = day, twin = twin] {
             Replay r = longDaily(false, day);
             r.dailyDate = twin;
             return r;
         }, Refusal::FirstBoard, false},
        {"another day's first board", [&] { Replay r = otherDay; r.dailyDate = Today; return claimed(r); },
         Refusal::FirstBoard, false},
    };
    for (const Case& c : cases) {
        // Judged on the last day the format knows, so that only the far-future cases meet a date after today.
        const bool farFuture = c.refusal == Refusal::FutureDate;
        const replay::Verdict v = verify(c.forge(), farFuture ? Today : 99991231);
        EXPECT_FALSE(v.boardOk) << c.what;
        EXPECT_EQ(replay::refusalName(v.refusal), std::string(replay::refusalName(c.refusal)))
            << c.what << ": " << v.reason;
        EXPECT_EQ(v.replays, c.replays) << c.what << ": " << v.reason;
        EXPECT_FALSE(v.reason.empty()) << c.what;
    }
}

// The binary form with the varint at `at` spelled in one byte more than it needs, and its checksum made right.
std::vector<std::uint8_t> respelled(std::vector<std::uint8_t> bytes, std::size_t at) {
    while ((bytes[at] & 0x80) != 0) ++at;
    bytes[at] |= 0x80;
    bytes.insert(bytes.begin() + std::ptrdiff_t(at) + 1, 0x00);
    bytes.resize(bytes.size() - 4);
    const std::uint32_t crc = replay::crc32(bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return bytes;
}

// A Classic game with one pop tapped at another cell of the same group.
Replay tappedElsewhere(const Replay& original) {
    Replay r = original;
    replay::BoardGame game(r);
    replay::Fault fault;
    game.enter(r.segments.front(), true, fault);
    for (replay::Move& m : r.segments.front().moves) {
        Board probe = game.board();
        const std::int32_t v = probe.cellAt(m.col, m.row);
        if (v >= 0) {
            probe.floodMark(m.col, m.row, v);
            for (std::int32_t i = 0; i < Board::CellCount; ++i) {
                if (probe.isMarked(i / 10, i % 10) && i != m.col * 10 + m.row && probe.countGroup() >= 2) {
                    m.col = i / 10;
                    m.row = i % 10;
                    return r;
                }
            }
        }
        game.play(m, fault);
    }
    return r;
}

// Pauses, taps that changed nothing, a pop tapped elsewhere in its group and the spelling of the code's numbers
// make another code of the same game.
TEST(Verify, OneGameHasOneKeyWhateverItsCodeSays) {
    for (const bool extreme : {false, true}) {
        const Replay original = daily(extreme, 5);
        const std::vector<std::uint8_t> bytes = replay::encodeBinary(original);
        const replay::Verdict first = verify(original);
        ASSERT_TRUE(first.boardOk) << first.reason;

        Replay slower = original;
        for (auto& s : slower.segments) {
            for (auto& m : s.moves) m.waitTenths = m.waitTenths * 3 + 17;
        }
        Replay fidgety = original;
        replay::Move nothing;
        nothing.col = 10;  // right of the board
        fidgety.segments.front().moves.insert(fidgety.segments.front().moves.begin() + 2, nothing);
        std::vector<std::vector<std::uint8_t>> others = {replay::encodeBinary(slower), replay::encodeBinary(fidgety),
                                                         respelled(bytes, 2), respelled(bytes, bytes.size() / 2)};
        if (!extreme) others.push_back(replay::encodeBinary(tappedElsewhere(original)));
        for (const std::vector<std::uint8_t>& other : others) {
            ASSERT_NE(other, bytes);
            const replay::Verdict v = replay::verifyBinary(other.data(), other.size(), Today);
            // A byte respelled in the middle of the moves may land inside a cell's byte and spoil the game.
            if (!v.replays) continue;
            EXPECT_TRUE(v.boardOk) << v.reason;
            EXPECT_EQ(v.gameKey, first.gameKey);
            EXPECT_EQ(v.score, first.score);
        }
        // Another game of the same day has another key.
        EXPECT_NE(verify(daily(extreme, 6)).gameKey, first.gameKey);
    }
}

TEST(Verify, BoundsComeBeforeWork) {
    const Replay r = longDaily(true);
    std::string code = replay::encodeCode(r);
    code.append(replay::MaxVerifiedCodeLength, 'A');
    EXPECT_EQ(replay::verifyCode(code, Today).refusal, Refusal::TooLong);

    // A format 1 code that asks for 20 million hint draws on a board of one colour (each search finds at its first
    // try), first with no pause at all, then with a pause long enough for them.
    Replay slow;
    slow.version = 1;
    slow.extreme = true;
    replay::Segment s;
    s.resumed = true;
    s.snapshot.level = 1;
    replay::Move wait;
    wait.col = 10;
    wait.idleDraws = 20000000;
    s.moves.push_back(wait);
    slow.segments.push_back(s);
    slow.finalLevel = 1;
    replay::Verdict v = verify(slow);
    EXPECT_EQ(v.refusal, Refusal::DoesNotReplay) << v.reason;
    EXPECT_NE(v.reason.find("pause"), std::string::npos) << v.reason;
    slow.segments.front().moves.front().waitTenths = 100000000;  // 116 days
    v = verify(slow);
    EXPECT_EQ(v.refusal, Refusal::TooMuchWork) << v.reason;
}

TEST(Daily, SeedsAreFixedDistinctPerDayAndUseEveryBitADrawReads) {
    // The seeds are part of the format: every copy of the game, now and later, must give the same boards.
    EXPECT_EQ(replay::dailyBoardSeed(20261219, 1), 0x69C1D113u);
    EXPECT_EQ(replay::dailyBoardSeed(20261219, 2), 0x0C0DEDBAu);
    std::vector<std::uint32_t> seeds;
    for (const std::uint32_t d : allDays()) seeds.push_back(replay::dailyBoardSeed(d, 1));
    EXPECT_EQ(seeds.size(), 2932897u);  // every day from 1970-01-01 to 9999-12-31
    EXPECT_EQ(std::count_if(seeds.begin(), seeds.end(), [](std::uint32_t s) { return (s >> 31) != 0; }), 0);
    std::sort(seeds.begin(), seeds.end());
    EXPECT_EQ(std::adjacent_find(seeds.begin(), seeds.end()), seeds.end()) << "two days share a first board";
    for (std::int32_t level = 2; level <= 512; ++level) {
        EXPECT_NE(replay::dailyBoardSeed(Today, level), replay::dailyBoardSeed(Today, 1)) << level;
    }
}

TEST(Daily, CalendarDates) {
    struct Case {
        std::uint32_t date;
        bool valid;
    };
    const Case cases[] = {{19700101, true},  {19691231, false}, {20240229, true},  {20230229, false},
                          {21000229, false}, {20000229, true},  {20261231, true},  {20261232, false},
                          {20261300, false}, {20260001, false}, {20260100, false}, {99991231, true},
                          {100000101, false}};
    for (const Case& c : cases) EXPECT_EQ(replay::isCalendarDate(c.date), c.valid) << c.date;
    EXPECT_EQ(replay::addDays(20261231, 1), 20270101u);
    EXPECT_EQ(replay::addDays(20240301, -1), 20240229u);
}

TEST(Sha256, KnownDigests) {
    EXPECT_EQ(replay::sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(replay::sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(replay::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(replay::sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

}  // namespace
