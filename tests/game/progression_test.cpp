// New games, level changes, resumed games and the default high-score tables.
#include <string>

#include <gtest/gtest.h>

#include "game_rig.h"
#include "platform/gfx.h"

namespace {

// The level picture the game holds, compared with a fresh decode of the IMAGE it should be.
bool holdsPicture(Game& game, std::uint32_t id) {
    if (game.hbmLevelPicture == nullptr) {
        return false;
    }
    ImageLoader loader;
    // The device context is needed only for the decode. It can go before the comparison, which
    // reads the loader's bitmap and not the context.
    plat::Dc* reference = plat::createMemoryDc(nullptr);
    loader.loadImage(reference, id, plat::ResType::Image, appInstance);
    plat::deleteDc(reference);
    // Compares pixel contents, since the two bitmaps are separate objects even when they show the
    // same picture. The result is taken before the reference bitmap is deleted; the game's own
    // bitmap is left alone.
    const bool same = loader.hbm != nullptr && loader.hbm->pixels == game.hbmLevelPicture->pixels;
    if (loader.hbm != nullptr) {
        plat::deleteBitmap(loader.hbm);
    }
    return same;
}

TEST(Progression, DefaultTablesCountDownWithThePlaceTitles) {
    withGame([](Game& game) {
        for (std::int32_t i = 0; i < TableSize; ++i) {
            // Extreme places are 200 points apart and Classic places 100, so index 9 holds 200 and
            // 100.
            EXPECT_EQ(game.extremeScores[i], 2000 - 200 * i);
            EXPECT_EQ(game.classicScores[i], 1000 - 100 * i);
            EXPECT_EQ(std::u16string(game.extremeNames[i]), std::u16string(PlaceTitles[i]));
            EXPECT_EQ(std::u16string(game.classicNames[i]), std::u16string(PlaceTitles[i]));
        }
        // The first and last titles are spelled out because the loop compares the names only with
        // PlaceTitles, and a changed title there would pass unnoticed.
        EXPECT_EQ(std::u16string(game.classicNames[0]), u"Bubble King");
        EXPECT_EQ(std::u16string(game.classicNames[9]), u"Dumb Bubble");
        EXPECT_EQ(game.state, StateTitle);
        EXPECT_EQ(game.soundOn, 1);
        EXPECT_EQ(game.selCol, -1);
    });
}

TEST(Progression, LevelTargets) {
    struct Case {
        std::uint8_t extreme;
        std::int32_t level;
        std::int32_t target;
    };
    // Classic asks 200 plus 50 for each further level and stays at 400 from level 5 on. Extreme
    // asks 800 plus 300 for each further level, without such a ceiling: level 7158277 gives
    // 2147483600, which still fits, and one level more would pass INT32_MAX.
    const Case cases[] = {{0, 1, 200}, {0, 2, 250}, {0, 3, 300}, {0, 4, 350}, {0, 5, 400}, {0, 6, 400},
                          {0, 40, 400}, {1, 1, 800}, {1, 2, 1100}, {1, 6, 2300}, {1, 100, 30500},
                          // Far beyond any game: the target stops at the largest score instead of wrapping.
                          {0, INT32_MAX, 400}, {1, 7158277, 2147483600}, {1, 7158278, INT32_MAX}};
    for (const Case& c : cases) {
        EXPECT_EQ(levelTargetFor(c.extreme, c.level), c.target) << "extreme " << int(c.extreme) << " level " << c.level;
    }
}

TEST(Progression, PointSumsStopAtTheEndsOfTheRange) {
    struct Case {
        std::int32_t a, b, sum;
    };
    // Sums that would leave the 32-bit range stop at its end. INT32_MAX - 10 plus 10 lands exactly
    // on the limit, 9900 more than the limit stays there, and a negative sum that fits, such as -5
    // + 3, is left as it is.
    const Case cases[] = {{200, 300, 500},           {INT32_MAX - 10, 10, INT32_MAX}, {INT32_MAX, 9900, INT32_MAX},
                          {INT32_MAX, INT32_MAX, INT32_MAX}, {INT32_MIN, -1, INT32_MIN},     {-5, 3, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(pointsSum(c.a, c.b), c.sum) << c.a << " + " << c.b;
    }
}

TEST(Progression, NewGameStartsLevelOneOfTheChosenRuleSet) {
    withGame([](Game& game) {
        for (std::uint8_t extreme : {std::uint8_t(0), std::uint8_t(1)}) {
            game.extremeMode = extreme;
            // Leftovers of an earlier game, set to values other than zero so that the checks below
            // show newGame clearing them.
            game.totalPoints = 777;
            game.levelPoints = 55;
            game.gameOverHandled = 1;
            // Both rule sets run in the same game, so without this the second pass would also see
            // the cue of the first.
            plat::clearSoundLog();
            game.newGame();
            EXPECT_EQ(game.level, 1);
            EXPECT_EQ(game.levelTarget, extreme ? 800 : 200);
            EXPECT_EQ(game.totalPoints, 0);
            EXPECT_EQ(game.levelPoints, 0);
            EXPECT_EQ(game.gameOverHandled, 0);
            EXPECT_EQ(game.board.extreme, extreme);
            // A new game opens on the level screen and not in StateIdle, unlike a resumed one.
            EXPECT_EQ(game.state, StateLevelUp);
            EXPECT_EQ(game.stateTick, 1);
            EXPECT_EQ(game.scoreBar.target, game.levelTarget);
            EXPECT_EQ(game.scoreBar.barPoints, 0);
            EXPECT_EQ(game.scoreBar.shownTotal, 0);
            EXPECT_TRUE(holdsPicture(game, 143));
            EXPECT_EQ(cuesAsked(), std::vector<std::uint32_t>{SoundNewGame});
        }
    });
}

TEST(Progression, LevelPicturesCycleThroughThree) {
    withGame([](Game& game) {
        // Each pair is the level just finished and the picture of the next: 143 plus the remainder
        // of the finished level divided by 3. After level 7 the remainder is 1, which gives 144.
        const std::pair<std::int32_t, std::uint32_t> cases[] = {{0, 143}, {1, 144}, {2, 145}, {3, 143}, {7, 144}};
        for (const auto& [finished, picture] : cases) {
            game.level = finished;
            game.levelComplete();
            EXPECT_EQ(game.level, finished + 1);
            EXPECT_TRUE(holdsPicture(game, picture)) << "after level " << finished;
        }
    });
}

TEST(Progression, LevelCompleteBanksTheLevelPoints) {
    withGame([](Game& game) {
        game.extremeMode = 0;
        game.newGame();
        game.level = 2;
        game.levelPoints = 230;
        game.totalPoints = 1000;
        // The fields above are set directly, so the score bar is brought to the same figures by
        // hand: 230 in the bar and 1000 + 230 as the total.
        game.scoreBar.setBarPoints(230);
        game.scoreBar.setShownTotal(1230);
        game.levelComplete();
        EXPECT_EQ(game.totalPoints, 1230);
        EXPECT_EQ(game.levelPoints, 0);
        EXPECT_EQ(game.level, 3);
        EXPECT_EQ(game.levelTarget, 300);
        EXPECT_EQ(game.scoreBar.barPoints, 0);
        // Banking moves the 230 points from the level to the total, so the sum the player sees
        // must not change.
        EXPECT_EQ(game.scoreBar.shownTotal, 1230);
        EXPECT_EQ(game.scoreBar.target, 300);
    });
}

TEST(Progression, ResumedGameShowsItsPointsAndTakesTapsAtOnce) {
    withGame([](Game& game) {
        // Equal cells lie in pairs side by side and no pair touches another of its value, so the
        // board has moves left and each group is exactly two cells.
        loadBoard(game,
                  "0 0 1 1 2 2 3 3 4 4\n1 1 2 2 3 3 4 4 0 0\n0 0 1 1 2 2 3 3 4 4\n1 1 2 2 3 3 4 4 0 0\n"
                  "0 0 1 1 2 2 3 3 4 4\n1 1 2 2 3 3 4 4 0 0\n0 0 1 1 2 2 3 3 4 4\n1 1 2 2 3 3 4 4 0 0\n"
                  "0 0 1 1 2 2 3 3 4 4\n1 1 2 2 3 3 4 4 0 0\n");
        game.extremeMode = 0;
        game.level = 3;
        game.levelPoints = 120;
        game.totalPoints = 500;
        plat::clearSoundLog();
        {
            // The lock covers only the resume; the block ends it before the tap below.
            std::lock_guard lock(game.gameLock);
            game.resumeGame();
        }
        EXPECT_EQ(game.levelTarget, 300);
        EXPECT_EQ(game.scoreBar.target, 300);
        EXPECT_EQ(game.scoreBar.barPoints, 120);
        EXPECT_EQ(game.scoreBar.shownTotal, 620);
        EXPECT_EQ(game.state, StateIdle);
        EXPECT_EQ(game.board.cellAt(0, 0), 0);
        // Resuming is silent, where newGame asks for one cue.
        EXPECT_TRUE(cuesAsked().empty());
        game.onStylusDown(cellAt(0, 0));
        // In Classic a single tap pops the group, and the pair in the corner is worth 2 points.
        EXPECT_EQ(game.state, StatePopping);
        EXPECT_EQ(game.pendingPoints, 2);
    });
}

}  // namespace
