// The game with its real animation thread: taps that wait for the board, and a stop in the middle of a level screen.
#include <gtest/gtest.h>

#include "game_rig.h"
#include <filesystem>
#include <set>
#include <vector>

#include "platform/files.h"
#include "platform/system.h"

namespace {

void classicBoard(Game& game, std::int32_t target) {
    std::lock_guard lock(game.gameLock);
    game.extremeMode = 0;
    game.board.extreme = 0;
    // Two pairs in the top row, nothing else that pops.
    loadBoard(game, pictureOf([](std::int32_t c, std::int32_t r) {
        return (r == 0 && (c == 0 || c == 1 || c == 8 || c == 9)) ? 0 : noGroups(c, r);
    }));
    game.level = 1;
    game.levelTarget = target;
    game.state = StateIdle;
}

TEST(Threaded, TapDuringAPopIsCarriedOutWhenIdle) {
    RigOptions options;
    options.startThread = true;
    withGame(
        [](Game& game) {
            classicBoard(game, 200);
            game.onStylusDown(cellAt(8, 0));
            game.onStylusDown(cellAt(0, 0));  // waits for the first pop to end
            std::lock_guard lock(game.gameLock);
            EXPECT_EQ(game.levelPoints, 2);
            EXPECT_EQ(game.state, StatePopping);
            EXPECT_EQ(game.selCol, 0);
            EXPECT_EQ(game.pendingPoints, 2);
        },
        options);
}

TEST(Threaded, TapDuringAPopThatEndsTheLevelIsDropped) {
    RigOptions options;
    options.startThread = true;
    withGame(
        [](Game& game) {
            classicBoard(game, 2);
            game.onStylusDown(cellAt(8, 0));
            game.onStylusDown(cellAt(0, 0));
            std::lock_guard lock(game.gameLock);
            EXPECT_EQ(game.state, StateLevelUp);
            EXPECT_EQ(game.level, 2);
            EXPECT_EQ(game.selCol, -1);
        },
        options);
}

TEST(Threaded, StopWaitsForTheTickUnderWayAndSaves) {
    RigOptions options;
    options.startThread = true;
    withGame(
        [](Game& game) {
            {
                std::lock_guard lock(game.gameLock);
                game.newGame();
            }
            plat::sleepMs(300);
            game.stopAnimation();
            EXPECT_EQ(game.hAnimThread, nullptr);
            EXPECT_EQ(game.state, StateLevelUp);
            EXPECT_TRUE(std::filesystem::exists(plat::deviceRoot() / "save.dat"));
            EXPECT_TRUE(std::filesystem::exists(plat::deviceRoot() / "scores.dat"));
        },
        options);
}

// The display shows every frame of a pop, one per tick, and nothing while the board rests.
TEST(Threaded, APopShowsNineteenFramesAndARestingBoardAtMostOne) {
    RigOptions options;
    options.startThread = true;
    withGame(
        [](Game& game) {
            classicBoard(game, 200);
            {
                std::lock_guard lock(game.gameLock);
                game.state = StateRepaint;
                game.nextState = StateIdle;
            }
            plat::sleepMs(100);
            plat::test::logFrames(true);
            game.onStylusDown(cellAt(8, 0));
            for (int i = 0; i < 200; ++i) {
                {
                    std::lock_guard lock(game.gameLock);
                    if (game.state != StatePopping) {
                        break;
                    }
                }
                plat::sleepMs(5);
            }
            plat::sleepMs(20);  // the last popping tick's frame
            const std::vector<std::uint64_t> frames = plat::test::presentedFrames();
            ASSERT_GE(frames.size(), 19u);
            const std::set<std::uint64_t> distinct(frames.begin(), frames.begin() + 19);
            EXPECT_EQ(distinct.size(), 19u);

            plat::sleepMs(3000);  // the popup has risen and gone
            const plat::test::FrameCounts before = plat::test::frameCounts();
            plat::sleepMs(60000);
            const plat::test::FrameCounts after = plat::test::frameCounts();
            EXPECT_LE(after.presented - before.presented, 1u);  // the clock's minute
            EXPECT_LE(after.composed - before.composed, 1u);
        },
        options);
}

}  // namespace
