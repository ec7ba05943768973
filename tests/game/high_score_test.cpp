// Filing a final score in a high-score table, and the name entry that comes before it.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game_rig.h"
#include "platform/files.h"

namespace {

// Checks where a final score lands in a table, and which name goes with it after the name entry
// dialog. The first test calls fileHighScore on a Table filled by defaultClassic, with no device
// at all. The others run a whole Game whose dialog is answered by the rig's script: nameFiledAfter
// ends a Classic game by a tap, then looks for the new entry in memory and reads the scores file
// through classicScoreOnDisk. The zero-point test enters by the timer instead, in Extreme mode.
struct Table {
    std::int32_t scores[TableSize];
    char16_t names[TableSize][NameLength];
};

// The Classic score of one place as "scores.dat" on the disk holds it; -1 when the file is missing or short.
std::int32_t classicScoreOnDisk(std::int32_t place) {
    std::ifstream in(plat::deviceRoot() / "scores.dat", std::ios::binary);
    const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // The scores read here are four bytes apart from byte 40 on, so place 9 starts at byte 76. The
    // length check below comes before any byte is indexed.
    const std::size_t at = 40 + 4 * std::size_t(place);
    if (b.size() != 1364) {
        return -1;
    }
    // Put together low byte first in unsigned arithmetic, since shifting a high byte by 24 could
    // overflow a signed int.
    return std::int32_t(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
                        std::uint32_t(b[at + 3]) << 24);
}

Table defaultClassic() {
    Table t{};
    for (std::int32_t i = 0; i < TableSize; ++i) {
        // Runs from 1000 at place 0 down to 100 at place 9.
        t.scores[i] = 1000 - 100 * i;
        copyName(t.names[i], PlaceTitles[i]);
    }
    return t;
}

TEST(HighScores, FilingPlacesAndShifts) {
    struct Case {
        const char* name;
        std::int32_t score;
        std::int32_t place;
    };
    // A tie goes above the entry it equals: 1000 takes place 0 and 100 takes place 9, while 99
    // finds no place. 450 lands at 6, below 500 at place 5 and above 400.
    const Case cases[] = {
        {"best", 1500, 0},  {"equal to the best goes above it", 1000, 0}, {"middle", 450, 6},
        {"equal to the last", 100, 9}, {"below all", 99, -1},  {"zero", 0, -1},
    };
    for (const Case& c : cases) {
        Table t = defaultClassic();
        char16_t name[NameLength] = {};
        copyName(name, u"Ann");
        EXPECT_EQ(fileHighScore(t.scores, t.names, c.score, name), c.place) << c.name;
        if (c.place < 0) {
            EXPECT_EQ(t.scores[9], 100) << c.name;
            continue;
        }
        EXPECT_EQ(t.scores[c.place], c.score) << c.name;
        EXPECT_EQ(std::u16string(t.names[c.place]), u"Ann") << c.name;
        for (std::int32_t i = 0; i < c.place; ++i) {
            EXPECT_EQ(t.scores[i], 1000 - 100 * i) << c.name;
        }
        for (std::int32_t i = c.place + 1; i < TableSize; ++i) {
            // Entries below the new one have moved down by one: after 450 goes in at place 6,
            // place 7 holds the old 400, and the old 100 has dropped out.
            EXPECT_EQ(t.scores[i], 1000 - 100 * (i - 1)) << c.name;
            EXPECT_EQ(std::u16string(t.names[i]), std::u16string(PlaceTitles[i - 1])) << c.name;
        }
    }
}

// A game over in Classic with 450 + 50 points, then a tap on the game-over picture; the script answers the dialog.
std::u16string nameFiledAfter(const std::vector<std::string>& answer, std::int32_t& place) {
    std::u16string filed;
    place = -1;
    RigOptions options;
    options.script = answer;
    const int result = withGame(
        [&](Game& game) {
            game.extremeMode = 0;
            game.state = StateGameOver;
            // The sum, 500, ties with a default entry, so the new one must go in above it, at
            // place 5.
            game.totalPoints = 450;
            game.levelPoints = 50;
            game.onStylusDown(cellAt(5, 5));
            EXPECT_EQ(game.gameOverHandled, 1);
            EXPECT_EQ(game.totalPoints, 500);
            EXPECT_EQ(game.state, StateScoreTable);
            EXPECT_EQ(game.stateTick, 0);
            for (std::int32_t i = 0; i < TableSize; ++i) {
                // Two entries now hold 500, so the name tells the new one from the default "Senior
                // Bubble".
                if (game.classicScores[i] == 500 && std::u16string(game.classicNames[i]) != u"Senior Bubble") {
                    place = i;
                    filed = game.classicNames[i];
                }
            }
            // On the disk at once, not only at the shutdown's save: a kill now would not lose it.
            EXPECT_EQ(classicScoreOnDisk(9), 200) << "the last entry, 100, dropped out";
            // The name entry timer of the same game asks no more.
            game.state = StateGameOver;
            game.onTimer(NameEntryTimer);
            EXPECT_EQ(game.state, StateGameOver);
            // Place 6 is the old 500, pushed down once. A second filing would put a third 500 at
            // place 7, where 400 is expected.
            EXPECT_EQ(game.classicScores[6], 500) << "the new entry went in once";
            EXPECT_EQ(game.classicScores[7], 400);
        },
        options);
    EXPECT_EQ(result, 0);
    return filed;
}

TEST(HighScores, OkFilesTheTypedNameCutToThirtyOne) {
    std::int32_t place = -1;
    const std::string forty(40, 'x');
    const std::u16string filed = nameFiledAfter({"wait 200", "key " + forty, "press Return", "wait 1000"}, place);
    EXPECT_EQ(place, 5);
    EXPECT_EQ(filed, std::u16string(31, u'x'));
}

TEST(HighScores, OkWithAnEmptyFieldFilesAnEmptyName) {
    std::int32_t place = -1;
    // An empty result alone could also mean that no entry was found; the place checked next shows
    // that one was filed.
    EXPECT_EQ(nameFiledAfter({"wait 200", "press Return", "wait 1000"}, place), u"");
    EXPECT_EQ(place, 5);
}

TEST(HighScores, CancelFilesPlayer) {
    std::int32_t place = -1;
    // The typed "Zed" is dropped on Escape, but the score is still filed.
    EXPECT_EQ(nameFiledAfter({"wait 200", "key Zed", "press Escape", "wait 1000"}, place), u"Player");
    EXPECT_EQ(place, 5);
}

TEST(HighScores, ZeroPointsStillAskButFileNothing) {
    RigOptions options;
    options.script = {"wait 200", "press Return", "wait 1000"};
    withGame(
        [](Game& game) {
            game.extremeMode = 1;
            game.state = StateGameOver;
            game.onTimer(NameEntryTimer);
            EXPECT_EQ(game.gameOverHandled, 1);
            EXPECT_EQ(game.state, StateScoreTable);
            // The last default entry is still in place, so a score of 0 pushed nothing out.
            EXPECT_EQ(game.extremeScores[9], 200);
            EXPECT_EQ(std::u16string(game.extremeNames[9]), u"Dumb Bubble");
        },
        options);
}

}  // namespace
