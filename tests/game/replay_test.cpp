// Whole games played through the game's own input with its real animation thread, recorded, and replayed: on a
// bare board by the verifier and through the game again as a watcher sees it. Both must show every board the
// player saw and end on the same score.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game_rig.h"
#include "platform/files.h"
#include "platform/system.h"
#include "replay/board_replay.h"
#include "replay/random_game.h"
#include "replay/share_code.h"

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
void quitAndResume(Game& game) {
    game.stopAnimation();
    {
        std::lock_guard lock(game.gameLock);
        game.random = Random{};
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
    const auto rng = [&] { return static_cast<std::uint32_t>(engine()); };
    {
        std::lock_guard lock(game.gameLock);
        if (options.fromSavedGame) {
            game.loadAll();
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
            quitAndResume(game);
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
        // Each expiry searches (and draws) whether or not it finds a cell to show.
        for (std::uint32_t expiries = rng() % 2 == 0 ? 1 + rng() % 3 : 0; expiries > 0; --expiries) {
            game.onTimer(HintTimer);
            std::lock_guard lock(game.gameLock);
            seen.hints += game.state == StateHint ? 1 : 0;
        }
        plat::sleepMs(rng() % (options.longestPauseMs + 1));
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
    RigOptions rig;
    rig.startThread = true;
    rig.device.virtualTime = false;
    recordAndReplay(options, rig);
}

}  // namespace
