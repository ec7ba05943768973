// Whole games played through the game's own input with its real animation thread, recorded, and replayed: on a
// bare board by the verifier and through the game again as a watcher sees it. Both must show every board the
// player saw and end on the same score.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "game_rig.h"
#include "platform/files.h"
#include "platform/system.h"
#include "replay/board_replay.h"
#include "replay/daily.h"
#include "replay/random_game.h"
#include "replay/share_code.h"
#include "replay/verify.h"

namespace {

using Cells = std::vector<std::int32_t>;

struct Seen {
    std::vector<Cells> boards;         // after each recorded move, once the board rests
    std::vector<std::int32_t> scores;  // the score shown then
    std::int32_t hints = 0;            // hint walks started between moves
};

Cells cellsOf(const Board& board) {
    Cells cells;
    for (std::int32_t i = 0; i < Board::CellCount; ++i) cells.push_back(board.cellAt(i / 10, i % 10));
    return cells;
}

bool busy(std::int32_t state) { return (state & (StatePopping | StateSettling | StateRepaint)) != 0; }

// Lets the game run until the move under way has come to rest (idle, a level screen or the end), then notes the
// board and score.
void noteWhenAtRest(Game& game, Seen& seen) {
    for (;;) {
        {
            std::lock_guard lock(game.gameLock);
            if (!busy(game.state)) {
                seen.boards.push_back(cellsOf(game.board));
                seen.scores.push_back(pointsSum(game.totalPoints, game.levelPoints));
                return;
            }
        }
        plat::sleepMs(20);
    }
}

void waitForIdle(Game& game) {
    for (;;) {
        {
            std::lock_guard lock(game.gameLock);
            if (game.state == StateIdle || game.state == StateGameOver) return;
        }
        plat::sleepMs(20);
    }
}

// A program ended and started again: the saved game and its record are written, then read back by a game whose
// generator starts afresh.
void quitAndResume(Game& game, const std::function<void()>& beforeResume = {}) {
    game.stopAnimation();
    if (beforeResume) beforeResume();
    {
        std::lock_guard lock(game.gameLock);
        game.random = Random{};
        game.effects = Random{};
        game.board.dropCounter = 0;  // a program just started has dropped no bubble in
        game.recorder.clear();
        game.state = StateTitle;
        game.loadAll();
        ASSERT_EQ(game.state, StateIdle) << "the saved game was not resumed";
    }
    game.startAnimation();
}

struct PlayOptions {
    bool extreme = false;
    std::uint32_t seed = 1;
    std::int32_t moves = 60;
    std::int32_t quitAfter = 20;
    std::uint32_t longestPauseMs = 1500;  // before a move, sometimes with a hint fired first
    std::uint32_t mostHintsPerMove = 3;   // hint timer expiries before a move, 10 s apart
    std::uint32_t paceSeed = 0;           // the pauses and hints: another seed, another pace for the same moves
    bool daily = false;                   // the day's board, started as --daily starts it
    std::function<void()> beforeResume;   // between the quit and the start that resumes the game
    std::int32_t minBoards = 3;           // the game must reach this many levels
    bool fromSavedGame = false;           // resume "save.dat" instead of starting from the title
};

// A saved Extreme game a few points short of its level's target, on a board with a group of three in a corner.
void writeNearlyDoneGame() {
    std::vector<std::uint8_t> bytes;
    const auto put = [&](std::int32_t v) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<std::uint8_t>(std::uint32_t(v) >> (8 * b)));
    };
    put(0);                            // points of the finished levels
    put(levelTargetFor(1, 1) - 3);     // this level's points
    put(1);                            // Extreme
    put(1);                            // level
    for (std::int32_t i = 0; i < 100; ++i) {
        const std::int32_t col = i / 10;
        const std::int32_t row = i % 10;
        bytes.push_back(static_cast<std::uint8_t>(col == 0 && row < 3 ? 0 : 1 + (col + 2 * row) % 4));
    }
    std::ofstream(plat::deviceRoot() / "save.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Plays through the game's stylus handlers as a player would, noting the board after every recorded move.
void play(Game& game, const PlayOptions& options, Seen& seen) {
    std::mt19937 engine(options.seed);
    std::mt19937 paceEngine(options.paceSeed != 0 ? options.paceSeed : options.seed + 1000);
    const auto rng = [&] { return static_cast<std::uint32_t>(engine()); };
    const auto pace = [&] { return static_cast<std::uint32_t>(paceEngine()); };
    {
        std::lock_guard lock(game.gameLock);
        if (options.fromSavedGame) {
            game.loadAll();
        } else if (options.daily) {
            game.startDailyGame(options.extreme);
        } else {
            game.extremeMode = options.extreme ? 1 : 0;
            game.newGame();
        }
    }
    waitForIdle(game);
    bool resumed = false;
    for (std::int32_t made = 0; made < options.moves;) {
        if (made >= options.quitAfter && !resumed) {
            resumed = true;
            quitAndResume(game, options.beforeResume);
            if (testing::Test::HasFatalFailure()) return;
            waitForIdle(game);
        }
        replay::Choice choice;
        std::int32_t selCol = -1;
        std::int32_t selRow = -1;
        {
            std::lock_guard lock(game.gameLock);
            if (game.state == StateGameOver) break;
            ASSERT_TRUE(replay::chooseMove(game.board, options.extreme, rng(), choice));
            selCol = game.selCol;
            selRow = game.selRow;
        }
        // The player hesitates: the hint timer may fire and its walk run, to be cut short by the next tap.
        // Each expiry searches (and draws) whether or not it finds a cell to show; the first may come at once,
        // each later one a timer period after the one before.
        const std::uint32_t expiries = pace() % 2 == 0 ? 1 + pace() % options.mostHintsPerMove : 0;
        for (std::uint32_t k = 0; k < expiries; ++k) {
            if (k > 0) plat::sleepMs(HintTimerMs);
            game.onTimer(HintTimer);
            std::lock_guard lock(game.gameLock);
            seen.hints += game.state == StateHint ? 1 : 0;
        }
        plat::sleepMs(pace() % (options.longestPauseMs + 1));
        const auto tap = [&](std::int32_t col, std::int32_t row) {
            game.onStylusDown(cellAt(col, row));
            game.onStylusUp(cellAt(col, row));
            noteWhenAtRest(game, seen);
            ++made;
        };
        if (choice.swap) {
            tap(choice.col, choice.row);
            if (rng() % 2 == 0) {
                game.onStylusMove(cellAt(choice.col2, choice.row2));  // a drag onto the neighbour
                noteWhenAtRest(game, seen);
                ++made;
            } else {
                tap(choice.col2, choice.row2);
            }
        } else {
            if (options.extreme && !(selCol == choice.col && selRow == choice.row)) tap(choice.col, choice.row);
            tap(choice.col, choice.row);
        }
        waitForIdle(game);
    }
    std::lock_guard lock(game.gameLock);
    game.keepRecording();
}

// Watches a replay through the game, noting the board after every move the playback carries out.
void watch(Game& game, const replay::Replay& recorded, Seen& seen) {
    {
        std::lock_guard lock(game.gameLock);
        game.startPlayback(recorded, 64);
    }
    const std::size_t total = recorded.moveCount();
    std::size_t noted = 0;
    for (std::int32_t rounds = 0; noted < total && rounds < 200000; ++rounds) {
        game.onTimer(PlaybackTimer);
        std::size_t done = 0;
        {
            std::lock_guard lock(game.gameLock);
            done = game.playbackMovesDone();
        }
        if (done > noted) {
            noteWhenAtRest(game, seen);
            noted = done;
        } else {
            plat::sleepMs(PlaybackTimerMs);
        }
    }
}

void recordAndReplay(const PlayOptions& options, const RigOptions& rig) {
    Seen played;
    replay::Replay recorded;
    std::int32_t finalScore = 0;
    bool ended = false;
    withGame(
        [&](Game& game) {
            play(game, options, played);
            std::lock_guard lock(game.gameLock);
            recorded = game.recorder.replay();
            finalScore = pointsSum(game.totalPoints, game.levelPoints);
            ended = game.state == StateGameOver;
        },
        rig);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_EQ(recorded.moveCount(), played.boards.size());
    // What the game must have gone through to test anything: several boards, a quit and resume, hints.
    EXPECT_EQ(std::count_if(recorded.segments.begin(), recorded.segments.end(),
                            [](const replay::Segment& s) { return s.resumed; }),
              options.fromSavedGame ? 2 : 1);
    EXPECT_GE(std::count_if(recorded.segments.begin(), recorded.segments.end(),
                            [](const replay::Segment& s) { return !s.resumed; }),
              options.minBoards);
    EXPECT_GT(played.hints, 0);
    EXPECT_EQ(recorded.finalScore, finalScore);
    EXPECT_EQ(recorded.ended, ended);

    // Through its share code, as a friend would get it.
    replay::Replay shared;
    std::string error;
    ASSERT_TRUE(replay::decodeCode(replay::encodeCode(recorded), shared, error)) << error;

    Seen verified;
    replay::Outcome outcome;
    ASSERT_TRUE(replay::replayOnBoard(shared, outcome, error, [&](const Board& board, std::int32_t score) {
        verified.boards.push_back(cellsOf(board));
        verified.scores.push_back(score);
    })) << error;
    EXPECT_EQ(outcome.score, finalScore);
    EXPECT_EQ(verified.boards, played.boards);
    EXPECT_EQ(verified.scores, played.scores);

    Seen watched;
    RigOptions watchRig;
    watchRig.startThread = true;
    withGame([&](Game& game) { watch(game, shared, watched); }, watchRig);
    EXPECT_EQ(watched.boards, played.boards);
    EXPECT_EQ(watched.scores, played.scores);

    // The watcher's keys: Right and Left double and halve the pace, End shows the end at once, under the
    // game-over picture when the game ended there.
    withGame(
        [&](Game& game) {
            {
                std::lock_guard lock(game.gameLock);
                game.startPlayback(shared, 1);
            }
            waitForIdle(game);
            for (const std::uint32_t key : {plat::KeyRight, plat::KeyRight, plat::KeyRight, plat::KeyLeft}) {
                game.onKeyDown(key, false);
            }
            {
                std::lock_guard lock(game.gameLock);
                EXPECT_EQ(game.playbackSpeed(), 4u);
            }
            game.onKeyDown(plat::KeyEnd, false);
            for (std::int32_t rounds = 0; rounds < 200000; ++rounds) {
                game.onTimer(PlaybackTimer);
                std::lock_guard lock(game.gameLock);
                if (game.playbackFinished() && !busy(game.state) && game.state != StateLevelUp) break;
                game.pauseUnlocked(PlaybackTimerMs);
            }
            waitForIdle(game);
            std::lock_guard lock(game.gameLock);
            EXPECT_TRUE(game.playbackFinished());
            EXPECT_EQ(cellsOf(game.board), played.boards.back());
            EXPECT_EQ(pointsSum(game.totalPoints, game.levelPoints), played.scores.back());
            EXPECT_EQ(game.state == StateGameOver, ended);
        },
        watchRig);
}

// Whole games in virtual time. Extreme levels are long for a random player: the last case starts from a saved
// game that its first pop finishes, so the record begins with a resumed game and goes on across new boards.
struct WholeGame {
    const char* name;
    PlayOptions options;
    void (*beforeGame)();
};

class ReplayWholeGame : public testing::TestWithParam<WholeGame> {};

TEST_P(ReplayWholeGame, ReplaysBoardForBoard) {
    RigOptions rig;
    rig.startThread = true;
    if (GetParam().beforeGame) rig.beforeGame = GetParam().beforeGame;
    recordAndReplay(GetParam().options, rig);
}

PlayOptions wholeGame(bool extreme, std::uint32_t seed, std::int32_t moves, std::int32_t quitAfter,
                      std::int32_t minBoards, bool fromSavedGame) {
    PlayOptions options;
    options.extreme = extreme;
    options.seed = seed;
    options.moves = moves;
    options.quitAfter = quitAfter;
    options.minBoards = minBoards;
    options.fromSavedGame = fromSavedGame;
    return options;
}

INSTANTIATE_TEST_SUITE_P(Replay, ReplayWholeGame,
                         testing::Values(WholeGame{"Classic", wholeGame(false, 6, 400, 61, 3, false), nullptr},
                                         WholeGame{"Extreme", wholeGame(true, 5, 600, 37, 1, false), nullptr},
                                         WholeGame{"ExtremeResumedAcrossLevels", wholeGame(true, 2, 600, 60, 1, true),
                                                   writeNearlyDoneGame}),
                         [](const testing::TestParamInfo<WholeGame>& param) { return std::string(param.param.name); });

// Played in real time: the hint walk runs for as long as the host takes between moves, so the recording holds
// whatever it drew, and the replay must not depend on it.
TEST(Replay, AGamePlayedInRealTimeWithPausesReplaysExactly) {
    PlayOptions options;
    options.seed = 8;
    options.moves = 12;
    options.quitAfter = 7;
    options.minBoards = 1;
    options.longestPauseMs = 300;
    options.mostHintsPerMove = 1;  // a later expiry would need 10 s of real time
    RigOptions rig;
    rig.startThread = true;
    rig.device.virtualTime = false;
    recordAndReplay(options, rig);
}

// A whole daily game through the game's own paths, with the real animation thread and the hint timer firing:
// its code, its verdict for the day's board, and the game the player saw.
struct DailyRun {
    replay::Replay recorded;
    replay::Verdict verdict;
    std::int32_t finalScore = 0;
    std::int32_t hints = 0;
};

DailyRun playDaily(const PlayOptions& options) {
    DailyRun run;
    Seen seen;
    RigOptions rig;
    rig.startThread = true;
    std::uint32_t today = 0;
    withGame(
        [&](Game& game) {
            play(game, options, seen);
            std::lock_guard lock(game.gameLock);
            run.recorded = game.recorder.replay();
            run.finalScore = pointsSum(game.totalPoints, game.levelPoints);
            today = replay::utcDate(plat::fileTimeNow());
        },
        rig);
    run.hints = seen.hints;
    run.verdict = replay::verifyCode(replay::encodeCode(run.recorded), today);
    return run;
}

// A daily game's boards follow from its moves alone: quit and resumed, or played at another pace with other hints,
// the same moves make the same game, with one key, and it may stand on the day's board.
TEST(Replay, ADailyGameStandsOnItsBoardWhetherResumedAndWhateverItsPace) {
    for (const bool extreme : {false, true}) {
        PlayOptions steady;
        steady.daily = true;
        steady.extreme = extreme;
        steady.seed = 4;
        steady.moves = 5000;  // to the end of the game
        steady.quitAfter = extreme ? 45 : 30;
        steady.paceSeed = 1;
        PlayOptions other = steady;
        other.quitAfter = 5000;  // never quit
        other.paceSeed = 2;
        other.longestPauseMs = 4000;

        const DailyRun resumed = playDaily(steady);
        const DailyRun straight = playDaily(other);
        if (testing::Test::HasFatalFailure()) return;
        for (const DailyRun* run : {&resumed, &straight}) {
            EXPECT_TRUE(run->recorded.ended);
            EXPECT_TRUE(run->verdict.boardOk) << run->verdict.reason;
            EXPECT_EQ(run->verdict.score, run->finalScore);
            EXPECT_GT(run->hints, 0);
            // The day's rules: a fair daily record, whose moves carry no hint draws.
            EXPECT_EQ(run->recorded.version, replay::FormatVersion);
            EXPECT_NE(run->recorded.dailyDate, 0u);
            for (const auto& segment : run->recorded.segments) {
                for (const auto& move : segment.moves) EXPECT_EQ(move.idleDraws, 0u);
            }
        }
        EXPECT_EQ(std::count_if(resumed.recorded.segments.begin(), resumed.recorded.segments.end(),
                                [](const replay::Segment& s) { return s.resumed; }),
                  1);
        EXPECT_NE(replay::encodeCode(resumed.recorded), replay::encodeCode(straight.recorded));
        EXPECT_EQ(resumed.verdict.gameKey, straight.verdict.gameKey) << (extreme ? "Extreme" : "Classic");
        EXPECT_EQ(resumed.finalScore, straight.finalScore);
    }
}

// A saved daily game that its record does not lead to (here its points were edited) goes on as an ordinary game,
// and its code says so.
TEST(Replay, ADailyGameWhoseSavedGameWasEditedGoesOnAsAnOrdinaryOne) {
    PlayOptions options;
    options.daily = true;
    options.seed = 6;
    options.moves = 5000;
    options.quitAfter = 10;
    options.beforeResume = [] {
        const auto path = plat::deviceRoot() / "save.dat";
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        const char lots[4] = {0x10, 0x27, 0, 0};  // 10000 points in this level
        file.seekp(4);
        file.write(lots, 4);
    };
    const DailyRun run = playDaily(options);
    EXPECT_EQ(run.recorded.dailyDate, 0u);
    ASSERT_FALSE(run.recorded.segments.empty());
    EXPECT_TRUE(run.recorded.segments.front().resumed);
    EXPECT_TRUE(run.verdict.replays) << run.verdict.reason;
    EXPECT_FALSE(run.verdict.boardOk);
    EXPECT_EQ(run.verdict.refusal, replay::Refusal::Ordinary);
}

}  // namespace
