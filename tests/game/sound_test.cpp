// The sound switch: the cues it mutes, the stops it does not, and the menu-bar button's picture.
#include <gtest/gtest.h>

#include "game_rig.h"

namespace {

TEST(Sound, SwitchedOffMutesCuesButNotTheStops) {
    withGame([](Game& game) {
        // Off here, so the pop cue asked for below must leave no start in the log.
        game.soundOn = 0;
        plat::clearSoundLog();
        game.playSound(SoundPop);
        {
            // enterGameOver runs with gameLock held, unlike playSound.
            std::lock_guard lock(game.gameLock);
            game.enterGameOver();
        }
        EXPECT_TRUE(cuesAsked().empty());
        // The stop comes from enterGameOver; its own cue is muted, yet the stop is still issued.
        EXPECT_EQ(stopsIssued(), 1);
        EXPECT_EQ(game.state, StateGameOver);
    });
}

TEST(Sound, GameOverStopsThePlayingCueFirst) {
    withGame([](Game& game) {
        plat::clearSoundLog();
        game.playSound(SoundBigPop);
        {
            std::lock_guard lock(game.gameLock);
            game.enterGameOver();
        }
        const auto log = plat::soundLog();
        // The order is the point: big pop started, that cue stopped, game-over cue started.
        ASSERT_EQ(log.size(), 3u);
        EXPECT_EQ(log[1].kind, plat::SoundLogEntry::Kind::Stopped);
        EXPECT_EQ(log[2].kind, plat::SoundLogEntry::Kind::Started);
        EXPECT_EQ(log[2].id, std::uint32_t(SoundGameOver));
    });
}

TEST(Sound, TogglingTwiceRestoresTheSwitch) {
    withGame([](Game& game) {
        std::lock_guard lock(game.gameLock);
        game.toggleSound();
        // The first toggle gives 0, so the rig hands out a game with sound on.
        EXPECT_EQ(game.soundOn, 0);
        game.toggleSound();
        EXPECT_EQ(game.soundOn, 1);
    });
}

TEST(Sound, LevelScreensPlayTheirCueFromLevelTwo) {
    // The cues repeat every three levels as 138 + (level - 1) % 3: level 5 gives 138 + 1 = 139,
    // level 7 gives 138.
    const std::pair<std::int32_t, std::int32_t> cases[] = {{2, 139}, {3, 140}, {4, 138}, {5, 139}, {7, 138}};
    withGame([&](Game& game) {
        for (const auto& [level, cue] : cases) {
            // levelComplete raises the level by one, so it starts one below the level wanted.
            game.level = level - 1;
            game.levelComplete();
            // Cleared after levelComplete, so that the one stop and the cue counted below belong
            // to the tick.
            plat::clearSoundLog();
            game.tick();
            EXPECT_EQ(stopsIssued(), 1) << level;
            EXPECT_EQ(cuesAsked(), std::vector<std::uint32_t>{std::uint32_t(cue)}) << level;
        }
        game.level = 0;
        game.levelComplete();
        plat::clearSoundLog();
        game.tick();
        EXPECT_TRUE(cuesAsked().empty()) << "the first level has the new game's cue only";
    });
}

}  // namespace
