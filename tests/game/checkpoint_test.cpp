// The checkpoint of a program that may be ended without warning (the browser page's): "save.dat" as a shutdown
// would write it after every rest, none while a move is under way, none once the game is over or left; and with
// the checkpoint off (the desktop) nothing written before the shutdown.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_rig.h"
#include "platform/files.h"
#include "store/data_files.h"

namespace {

namespace fs = std::filesystem;

fs::path savePath() { return plat::deviceRoot() / "save.dat"; }

std::vector<char> fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under the device root with its bytes.
std::map<std::string, std::vector<char>> rootFiles() {
    std::map<std::string, std::vector<char>> files;
    for (const auto& entry : fs::recursive_directory_iterator(plat::deviceRoot())) {
        if (entry.is_regular_file()) files[entry.path().string()] = fileBytes(entry.path());
    }
    return files;
}

// What a shutdown now would write as "save.dat" (the checkpoint there, if any, is put back).
std::vector<char> shutdownSave(Game& game) {
    const bool had = fs::exists(savePath());
    const std::vector<char> kept = fileBytes(savePath());
    {
        std::lock_guard lock(game.gameLock);
        const bool checkpointing = game.checkpointing;
        game.checkpointing = false;
        game.saveAll();
        game.checkpointing = checkpointing;
    }
    std::vector<char> bytes = fileBytes(savePath());
    fs::remove(savePath());
    if (had) std::ofstream(savePath(), std::ios::binary).write(kept.data(), std::streamsize(kept.size()));
    return bytes;
}

// A cell of a group of two or more, on the board at rest; false when none is left.
bool findGroup(const Game& game, std::int32_t& col, std::int32_t& row) {
    for (col = 0; col < Board::Cols; ++col) {
        for (row = 0; row < Board::Rows; ++row) {
            const std::int32_t v = game.board.cellAt(col, row);
            if (v >= 0 && (game.board.cellAt(col + 1, row) == v || game.board.cellAt(col, row + 1) == v)) return true;
        }
    }
    return false;
}

// A Classic game from its first level screen: each move taps a group and steps the ticks until the board rests
// again, checking what lies in "save.dat" after every tick. Returns the rests seen.
std::int32_t playMoves(Game& game, std::int32_t moves) {
    {
        std::lock_guard lock(game.gameLock);
        game.extremeMode = 0;
        game.newGame();
    }
    std::int32_t rests = 0;
    for (std::int32_t move = 0; move <= moves; ++move) {
        // From the tap (or the level screen) to the rest: nothing while the move is under way.
        const std::int32_t ticks = tickUntil(game, [&] {
            if (game.state != StateIdle && game.state != StateGameOver) {
                EXPECT_FALSE(fs::exists(savePath())) << "a checkpoint in state " << game.state << ", move " << move;
            }
            return game.state == StateIdle || game.state == StateGameOver;
        });
        EXPECT_GE(ticks, 0);
        if (game.state != StateIdle) break;
        ++rests;
        if (game.checkpointing) {
            const std::vector<char> checkpoint = fileBytes(savePath());
            EXPECT_EQ(checkpoint, shutdownSave(game)) << "move " << move;
            fs::remove(savePath());
        } else {
            EXPECT_FALSE(fs::exists(savePath()));
        }
        std::int32_t col = 0, row = 0;
        if (!findGroup(game, col, row)) break;
        game.onStylusDown(cellAt(col, row));
        game.onStylusUp(cellAt(col, row));
    }
    return rests;
}

// A Classic board at rest whose one pair, popped, leaves no move.
void lastMoveBoard(Game& game) {
    std::lock_guard lock(game.gameLock);
    game.extremeMode = 0;
    game.board.extreme = 0;
    loadBoard(game, pictureOf([](std::int32_t c, std::int32_t r) { return r == 0 && c >= 8 ? 0 : noGroups(c, r); }));
    game.state = StateIdle;
    game.level = 1;
    game.levelTarget = 200;
    game.levelPoints = 0;
    game.totalPoints = 0;
}

TEST(Checkpoint, EachRestLeavesWhatAShutdownWouldAndAFinishedGameNone) {
    withGame([](Game& game) {
        game.checkpointing = true;
        EXPECT_GE(playMoves(game, 12), 5);

        // A checkpoint at rest, then the last move: the game over takes it away.
        lastMoveBoard(game);
        {
            std::lock_guard lock(game.gameLock);
            game.checkpoint();
        }
        ASSERT_TRUE(fs::exists(savePath()));
        game.onStylusDown(cellAt(8, 0));
        ASSERT_GE(tickUntil(game, [&] { return game.state == StateGameOver; }), 0);
        EXPECT_FALSE(fs::exists(savePath()));
    });
}

TEST(Checkpoint, AGameLeftForTheTitleLeavesNone) {
    withGame([](Game& game) {
        game.checkpointing = true;
        lastMoveBoard(game);
        {
            std::lock_guard lock(game.gameLock);
            game.checkpoint();
        }
        ASSERT_TRUE(fs::exists(savePath()));
        game.commandNewGame();
        EXPECT_FALSE(fs::exists(savePath()));
    });
}

// The daily board leaves a saved game unread, and a shutdown outside a game would leave it on disk: its
// checkpoints stand in for it only while the daily game is under way.
TEST(Checkpoint, ADailyGameGivesBackTheSavedGameItLeftUnread) {
    withGame([](Game& game) {
        game.checkpointing = true;
        const std::vector<char> unread(SaveFileSize, 'u');
        std::ofstream(savePath(), std::ios::binary).write(unread.data(), std::streamsize(unread.size()));
        {
            std::lock_guard lock(game.gameLock);
            game.startDailyGame(false);
        }
        ASSERT_GE(tickUntil(game, [&] { return game.state == StateIdle; }), 0);
        EXPECT_EQ(fileBytes(savePath()), shutdownSave(game));

        lastMoveBoard(game);
        game.onStylusDown(cellAt(8, 0));
        ASSERT_GE(tickUntil(game, [&] { return game.state == StateGameOver; }), 0);
        EXPECT_EQ(fileBytes(savePath()), unread);
    });
}

// A page may be ended during the game over or the name entry: with the checkpoint the score is filed at the
// game's end under "Player" and the name entry kept, so that the next start comes back to it and the name typed
// then replaces "Player". Without it (the desktop) the game over files nothing before the name.
TEST(Checkpoint, AGameOverFilesItsScoreAtOnceAndItsNameEntryOutlivesTheProgram) {
    for (const bool checkpointing : {true, false}) {
        RigOptions options;
        options.script = {"wait 200", "key Dana", "press Return", "wait 1000"};
        withGame(
            [&](Game& game) {
                game.checkpointing = checkpointing;
                lastMoveBoard(game);
                {
                    std::lock_guard lock(game.gameLock);
                    game.totalPoints = 1500;
                }
                game.onStylusDown(cellAt(8, 0));
                ASSERT_GE(tickUntil(game, [&] { return game.state == StateGameOver; }), 0);
                const fs::path entry = plat::deviceRoot() / "entry.dat";
                if (!checkpointing) {
                    EXPECT_EQ(game.classicScores[0], 1000);
                    EXPECT_FALSE(fs::exists(entry));
                    return;
                }
                // In the files under "Player", a save meanwhile (a shutdown) included; the tables, as the game shows
                // them, get it with the name as ever.
                EXPECT_EQ(game.classicScores[0], 1000);
                {
                    std::lock_guard lock(game.gameLock);
                    game.saveAll();
                }
                EXPECT_TRUE(readScoreFile(game));
                EXPECT_EQ(game.classicScores[0], 1502);
                EXPECT_EQ(std::u16string(game.classicNames[0]), u"Player");
                ASSERT_TRUE(fs::exists(entry));

                // The program ends here, unwarned; the next start reads its files.
                {
                    std::lock_guard lock(game.gameLock);
                    game.state = StateTitle;
                    game.entryFiled = false;
                    game.totalPoints = game.levelPoints = 0;
                    game.classicScores[0] = 1000;
                    game.loadAll();
                    EXPECT_EQ(game.state, StateGameOver);
                    EXPECT_EQ(game.classicScores[0], 1502) << "the score file holds the entry";
                    EXPECT_EQ(pointsSum(game.totalPoints, game.levelPoints), 1502);
                }
                game.onStylusDown(cellAt(5, 5));  // the tap on the game-over picture: the name dialog
                EXPECT_EQ(game.state, StateScoreTable);
                EXPECT_EQ(std::u16string(game.classicNames[0]), u"Dana");
                EXPECT_EQ(game.classicScores[1], 1000) << "filed once";
                EXPECT_FALSE(fs::exists(entry));
                // The next start after that: the title, nothing left to name.
                std::lock_guard lock(game.gameLock);
                game.state = StateTitle;
                game.loadAll();
                EXPECT_EQ(game.state, StateTitle);
            },
            options);
    }
}

// The page hidden: the checkpoint at once of a game at rest. A move under way writes it at its rest; outside a
// game nothing is touched (before the load message the title stands over a saved game not yet read).
TEST(Checkpoint, SuspendWritesOnlyAGameAtRest) {
    struct Case {
        std::int32_t state;
        bool written;
    };
    const Case cases[] = {
        {StateIdle, true},      {StateHint, true},      {StateLevelUp, true},     {StatePopping, false},
        {StateSettling, false}, {StateRepaint, false},  {StateGameOver, false},   {StateScoreTable, false},
        {StateTitle, false},
    };
    withGame([&](Game& game) {
        game.checkpointing = true;
        const std::vector<char> stale(SaveFileSize, 'x');
        for (const Case& c : cases) {
            std::ofstream(savePath(), std::ios::binary).write(stale.data(), std::streamsize(stale.size()));
            lastMoveBoard(game);
            {
                std::lock_guard lock(game.gameLock);
                game.level = 3;
                game.state = c.state;
            }
            game.onSuspend();
            if (c.written) {
                EXPECT_EQ(fileBytes(savePath()), shutdownSave(game)) << c.state;
            } else {
                EXPECT_EQ(fileBytes(savePath()), stale) << c.state;
            }
        }
    });
}

// A resumed game is shown with its checkpoint back in place, since reading the saved game deleted it.
TEST(Checkpoint, AResumedGameIsCheckpointedAtOnce) {
    for (const bool checkpointing : {true, false}) {
        withGame([&](Game& game) {
            lastMoveBoard(game);
            const std::vector<char> saved = shutdownSave(game);
            std::ofstream(savePath(), std::ios::binary).write(saved.data(), std::streamsize(saved.size()));
            std::lock_guard lock(game.gameLock);
            game.checkpointing = checkpointing;
            game.loadAll();
            EXPECT_EQ(game.state, StateIdle);
            EXPECT_EQ(fs::exists(savePath()), checkpointing);
            if (checkpointing) {
                EXPECT_EQ(fileBytes(savePath()), saved);
            }
        });
    }
}

// With the real animation thread: the checkpoint written by that thread at a rest and by the window thread on a
// suspend, the second tap waiting meanwhile for the board.
TEST(Checkpoint, BothThreadsWriteItUnderTheLock) {
    RigOptions options;
    options.startThread = true;
    withGame(
        [](Game& game) {
            game.checkpointing = true;
            lastMoveBoard(game);
            {
                std::lock_guard lock(game.gameLock);
                // Two more pairs in the top row, so that neither pop ends the game.
                for (const std::int32_t col : {0, 1, 4, 5}) {
                    game.board.setCell(col, 0, 0);
                }
            }
            game.onStylusDown(cellAt(8, 0));
            game.onSuspend();
            game.onStylusDown(cellAt(0, 0));  // carried out once the first pop has come to rest
            for (;;) {
                {
                    std::lock_guard lock(game.gameLock);
                    if (game.state == StateIdle || game.state == StateGameOver) break;
                }
                plat::sleepMs(20);
            }
            std::lock_guard lock(game.gameLock);
            ASSERT_EQ(game.state, StateIdle);
            EXPECT_EQ(game.levelPoints, 4);
            const std::vector<char> checkpoint = fileBytes(savePath());
            fs::remove(savePath());
            game.saveAll();
            EXPECT_EQ(checkpoint, fileBytes(savePath()));
        },
        options);
}

// The desktop: moves, rests, the page-hidden message and a game left write nothing; the shutdown saves.
TEST(Checkpoint, OffNothingIsWrittenBeforeTheShutdown) {
    withGame([](Game& game) {
        const auto before = rootFiles();
        EXPECT_GE(playMoves(game, 6), 3);
        game.onSuspend();
        EXPECT_EQ(rootFiles(), before);
        {
            std::lock_guard lock(game.gameLock);
            game.saveAll();
        }
        EXPECT_TRUE(fs::exists(savePath()));
    });
}

}  // namespace
