// Loading and saving through the game: the sound switch, the resumed game and what a shutdown leaves behind.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_rig.h"
#include "platform/files.h"
#include "store/data_files.h"

namespace {

// The iterators read raw bytes to the end of the stream. A file that cannot be opened gives an
// empty vector, so a caller that indexes the result relies on the file being there.
std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Builds a score file that is zero everywhere except for the sound byte at offset 1360. The stream
// closes when the function returns, so the bytes are written out before the caller loads them.
void writeScoreFileWithSoundByte(std::uint8_t sound) {
    std::vector<std::uint8_t> bytes(ScoreFileSize, 0);
    bytes[1360] = sound;
    std::ofstream out(plat::deviceRoot() / "scores.dat", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(Persistence, StoredSoundSwitchIsReducedToOnOrOff) {
    // Pairs of stored byte and expected switch: 0 stays 0, and the other values, up to 255, come
    // out as 1.
    const std::pair<std::uint8_t, std::uint8_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {5, 1}, {255, 1}};
    for (const auto& [stored, expected] : cases) {
        withGame([&, stored = stored, expected = expected](Game& game) {
            writeScoreFileWithSoundByte(stored);
            std::lock_guard lock(game.gameLock);
            game.loadAll();
            EXPECT_EQ(game.soundOn, expected) << int(stored);
            EXPECT_EQ(game.state, StateTitle) << "no saved game: the title stays";
            game.saveAll();
            // The save must write the reduced value back: a file that held 5 holds 1 after one
            // load and save.
            EXPECT_EQ(readBytes(plat::deviceRoot() / "scores.dat")[1360], expected) << int(stored);
        });
    }
}

TEST(Persistence, ShutdownSavesAGameInPlayButNotATitleOrATable) {
    const std::pair<std::int32_t, bool> cases[] = {
        {StateIdle, true},       {StatePopping, true},     {StateSettling, true},  {StateHint, true},
        {StateRepaint, true},    {StateLevelUp, true},     {StateGameOver, false}, {StateScoreTable, false},
        {StateTitle, false},
    };
    withGame([&](Game& game) {
        for (const auto& [state, saved] : cases) {
            // A file left by the previous case would make a state that saves nothing look as if it
            // had saved. Removing a file that is not there is no error.
            std::filesystem::remove(plat::deviceRoot() / "save.dat");
            std::lock_guard lock(game.gameLock);
            game.state = state;
            game.level = 2;
            game.saveAll();
            EXPECT_EQ(std::filesystem::exists(plat::deviceRoot() / "save.dat"), saved) << state;
            EXPECT_TRUE(std::filesystem::exists(plat::deviceRoot() / "scores.dat"));
        }
    });
}

// Saves a game in progress on the picture, as a shutdown would, and resumes it in `resumed` as the next start would.
void saveAndResume(Game& game, Game& resumed, const std::string& picture, std::uint8_t extreme) {
    {
        // The inner block releases the first game's lock before the second game loads what was
        // saved.
        std::lock_guard lock(game.gameLock);
        loadBoard(game, picture);
        game.extremeMode = extreme;
        game.level = 3;
        game.levelPoints = 40;
        game.totalPoints = 2000;
        game.state = StateIdle;
        game.saveAll();
    }
    resumed.hwndGame = game.hwndGame;
    std::lock_guard lock(resumed.gameLock);
    resumed.loadAll();
}

TEST(Persistence, SavedGameResumesOnceInIdle) {
    withGame([](Game& game) {
        Game resumed;
        // One group of three, so the resumed game has a move left.
        saveAndResume(game, resumed, pictureOf([](std::int32_t c, std::int32_t r) {
                          return c == 3 ? CellEmpty : c == 0 && r < 3 ? 1 : noGroups(c, r);
                      }),
                      1);
        EXPECT_EQ(resumed.state, StateIdle);
        EXPECT_EQ(resumed.extremeMode, 1);
        EXPECT_EQ(resumed.board.extreme, 1);
        // Extreme level 3: 800 for the first level plus 300 for each of the two after it.
        EXPECT_EQ(resumed.levelTarget, 1400);
        // The 2000 points of finished levels plus the 40 of the level in play.
        EXPECT_EQ(resumed.scoreBar.shownTotal, 2040);
        EXPECT_EQ(resumed.board.cellAt(3, 5), CellEmpty);
        // The empty column 3 must stay a gap: column 4 keeps its own cells instead of moving over.
        EXPECT_EQ(resumed.board.cellAt(4, 5), noGroups(4, 5));
        // Loading uses the saved game up, so the same save cannot be resumed a second time.
        EXPECT_FALSE(std::filesystem::exists(plat::deviceRoot() / "save.dat"));
    });
}

TEST(Persistence, AResumedBoardWithoutAMoveEndsTheGame) {
    withGame([](Game& game) {
        Game resumed;
        saveAndResume(game, resumed, pictureOf(noGroups), 0);  // Classic: nothing on it pops
        EXPECT_EQ(resumed.state, StateGameOver);
        EXPECT_EQ(resumed.gameOverHandled, 0) << "the name entry is still to come";
        EXPECT_FALSE(std::filesystem::exists(plat::deviceRoot() / "save.dat"));
    });
}

}  // namespace
