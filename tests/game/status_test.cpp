// The status a host that speaks for the screen is told: once per change, from the title through a game's level
// screen, board, pop, hint and end to its name entry.
#include <gtest/gtest.h>

#include <vector>

#include "game_rig.h"

namespace {

TEST(Status, ToldOncePerChangeThroughAWholeGame) {
    RigOptions options;
    options.script = {"wait 200", "press Escape", "wait 1000"};  // Cancel in the name dialog
    withGame(
        [](Game& game) {
            std::vector<GameStatus> told;
            game.statusListener = [&](const GameStatus& s) { told.push_back(s); };
            using Screen = GameStatus::Screen;
            tickUntil(game, [&] { return !told.empty(); });
            ASSERT_EQ(told.size(), 1u);
            EXPECT_EQ(told.back().screen, Screen::Title);
            for (std::int32_t i = 0; i < 20; ++i) game.tick();
            EXPECT_EQ(told.size(), 1u) << "nothing changed, nothing told";

            {
                std::lock_guard lock(game.gameLock);
                game.extremeMode = 0;
                game.newGame();
            }
            ASSERT_GE(tickUntil(game, [&] { return told.back().screen == Screen::LevelScreen; }), 0);
            EXPECT_EQ(told.back().level, 1);
            EXPECT_EQ(told.back().levelTarget, 200);
            ASSERT_GE(tickUntil(game, [&] { return told.back().screen == Screen::Board && game.state == StateIdle; }),
                      0);

            // The hint, told where it begins; its walk over the group tells nothing more.
            {
                std::lock_guard lock(game.gameLock);
                loadBoard(game, pictureOf([](std::int32_t c, std::int32_t r) {
                              return r == 0 && c >= 7 ? 0 : noGroups(c, r);
                          }));
            }
            game.onTimer(HintTimer);
            ASSERT_GE(tickUntil(game, [&] { return told.back().hintCol >= 0; }), 0);
            EXPECT_EQ(told.back().hintRow, 0);
            const std::size_t atHint = told.size();
            ASSERT_GE(tickUntil(game, [&] { return game.state != StateHint; }), 0);
            ASSERT_EQ(told.size(), atHint + 1) << "the walk is not told, its end is";
            EXPECT_EQ(told.back().hintCol, -1);

            // The last move: its points, then the game-over picture and the name entry.
            game.onStylusDown(cellAt(8, 0));
            ASSERT_GE(tickUntil(game, [&] { return told.back().screen == Screen::GameOver; }), 0);
            EXPECT_EQ(told.back().score, 6);
            game.onTimer(NameEntryTimer);
            EXPECT_EQ(game.state, StateScoreTable);
            game.tick();
            EXPECT_EQ(told.back().screen, Screen::ScoreTable);
            EXPECT_FALSE(told.back().extreme);
            for (std::size_t i = 1; i < told.size(); ++i) EXPECT_FALSE(told[i] == told[i - 1]) << i;
        },
        options);
}

}  // namespace
