// The score file and the saved game byte by byte, and the registry settings, inside a headless device.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "game/game.h"
#include "platform/core/test_device.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "store/data_files.h"
#include "store/settings.h"
#include "tests/platform/data/small_disk.h"

namespace {

// Runs body inside a fresh device with a Game built (no windows: nothing here draws).
void inDevice(const std::function<void(Game&)>& body) {
    plat::test::TestDevice device;
    device.run([&] {
        // The Game is local to the callback, so it is destroyed before the device it works in.
        Game game;
        body(game);
        return 0;
    });
}

std::filesystem::path hostFile(const char* name) { return plat::deviceRoot() / name; }

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    // A file that cannot be opened gives an empty vector, so a missing file shows up as a wrong
    // size.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::int32_t intAt(const std::vector<std::uint8_t>& b, std::size_t at) {
    // The bytes are joined as unsigned values, lowest first, and converted at the end, so negative
    // numbers survive: FB FF FF FF gives -5. The caller must make sure that four bytes are there.
    return std::int32_t(std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16 |
                        std::uint32_t(b[at + 3]) << 24);
}

std::vector<std::uint8_t> saveBytes(std::int32_t total, std::int32_t points, std::int32_t mode, std::int32_t level,
                                    std::int8_t cell) {
    // Builds a saved game by hand: four 32-bit numbers at offsets 0, 4, 8 and 12, lowest byte
    // first, then 100 cells of one value, 116 bytes in all. Writing it apart from the game's own
    // writer lets the tests make files the game never would.
    std::vector<std::uint8_t> b;
    for (std::int32_t v : {total, points, mode, level}) {
        for (int s = 0; s < 32; s += 8) {
            b.push_back(std::uint8_t(std::uint32_t(v) >> s));
        }
    }
    b.insert(b.end(), 100, std::uint8_t(cell));
    return b;
}

TEST(ScoreFile, LayoutAndRoundTrip) {
    inDevice([](Game& game) {
        game.extremeScores[0] = -5;
        game.classicScores[9] = 0x01020304;
        copyName(game.classicNames[3], u"\u00c9mile");
        game.soundOn = 0;
        writeScoreFile(game);
        const auto bytes = readBytes(hostFile("scores.dat"));
        // The offsets below rest on this size. Ten extreme scores start at 0 and ten classic ones
        // at 40; ten names of 64 bytes each follow at 80 and at 720, and the sound setting is at
        // 1360.
        ASSERT_EQ(bytes.size(), ScoreFileSize);
        EXPECT_EQ(intAt(bytes, 0), -5);
        EXPECT_EQ(intAt(bytes, 4), 1800);
        EXPECT_EQ(intAt(bytes, 40 + 36), 0x01020304);
        EXPECT_EQ(bytes[80], 'B');  // "Bubble King", UTF-16LE
        EXPECT_EQ(bytes[81], 0);
        // Classic name 3 starts at 720 + 192 = 912, and its first letter, U+00C9, is stored low
        // byte first.
        EXPECT_EQ(bytes[720 + 3 * 64], 0xC9);
        EXPECT_EQ(bytes[1360], 0);
        EXPECT_EQ(bytes[1361] | bytes[1362] | bytes[1363], 0);

        Game other;
        // Set to the opposite of the stored value, so the 0 expected below can only come from the
        // file.
        other.soundOn = 1;
        ASSERT_TRUE(readScoreFile(other));
        EXPECT_EQ(other.extremeScores[0], -5);
        EXPECT_EQ(other.classicScores[9], 0x01020304);
        EXPECT_EQ(std::u16string(other.classicNames[3]), u"\u00c9mile");
        EXPECT_EQ(std::u16string(other.extremeNames[1]), u"Genius Bubble");
        EXPECT_EQ(other.soundOn, 0);
    });
}

TEST(ScoreFile, MissingFileKeepsTheDefaults) {
    inDevice([](Game& game) {
        // A failed read must leave the scores and the sound as the Game's construction set them.
        EXPECT_FALSE(readScoreFile(game));
        EXPECT_EQ(game.classicScores[0], 1000);
        EXPECT_EQ(game.soundOn, 1);
    });
}

TEST(ScoreFile, ShortFileFillsWhatItHolds) {
    inDevice([](Game& game) {
        // 46 bytes hold the ten extreme scores (40), the first classic score (4) and half of the
        // second. The read still succeeds, and what lies past the end keeps its default.
        std::vector<std::uint8_t> bytes(46, 0);
        bytes[0] = 7;   // extreme 0 = 7
        bytes[40] = 9;  // classic 0 = 9
        bytes[44] = 1;  // classic 1: only two of its bytes are there
        bytes[45] = 1;
        writeBytes(hostFile("scores.dat"), bytes);
        ASSERT_TRUE(readScoreFile(game));
        EXPECT_EQ(game.extremeScores[0], 7);
        EXPECT_EQ(game.classicScores[0], 9);
        EXPECT_EQ(game.classicScores[1], 0x0101);  // 900 is 0x0384: the two bytes read replace the low half
        EXPECT_EQ(game.classicScores[2], 800);
        EXPECT_EQ(std::u16string(game.extremeNames[0]), u"Bubble King");
        EXPECT_EQ(game.soundOn, 1);
    });
}

TEST(ScoreFile, NameWithoutItsZeroEndsAtThirtyOne) {
    inDevice([](Game& game) {
        std::vector<std::uint8_t> bytes(ScoreFileSize, 0);
        for (std::size_t i = 0; i < 32; ++i) {
            // Only the low bytes are set, as the buffer is already zero. The loop fills bytes 80
            // to 143, all 32 units of the first name, and leaves no room for a closing zero.
            bytes[80 + 2 * i] = 'A';
        }
        bytes[1360] = 5;
        writeBytes(hostFile("scores.dat"), bytes);
        ASSERT_TRUE(readScoreFile(game));
        // The last unit is given up for the closing zero, so the text cannot run on into the next
        // name.
        EXPECT_EQ(std::u16string(game.extremeNames[0]), std::u16string(31, u'A'));
        EXPECT_EQ(game.soundOn, 5);  // the raw byte; loading the game reduces it to 1
    });
}

TEST(SavedGame, RoundTripWithEmptyCellsAndDeletion) {
    inDevice([](Game& game) {
        game.totalPoints = 1234;
        game.levelPoints = 56;
        game.extremeMode = 1;
        game.level = 4;
        for (std::int32_t col = 0; col < 10; ++col) {
            for (std::int32_t row = 0; row < 10; ++row) {
                // The values run from -1, an empty cell, to 6, so the board holds each value that
                // a playable file may contain.
                game.board.setCell(col, row, (col + row) % 8 - 1);
            }
        }
        writeSavedGame(game);
        const auto bytes = readBytes(hostFile("save.dat"));
        ASSERT_EQ(bytes.size(), SaveFileSize);
        EXPECT_EQ(intAt(bytes, 0), 1234);
        EXPECT_EQ(intAt(bytes, 8), 1);
        EXPECT_EQ(bytes[16], 0xFF);            // (0, 0) empty
        // Cells are stored column by column: (1, 2) is at 16 + 10 + 2 = 28 and holds (1 + 2) % 8 -
        // 1 = 2.
        EXPECT_EQ(bytes[16 + 1 * 10 + 2], 2);  // (1, 2)

        Game other;
        ASSERT_TRUE(readSavedGame(other));
        // Reading a saved game also removes its file, so it cannot be resumed a second time.
        EXPECT_FALSE(std::filesystem::exists(hostFile("save.dat")));
        EXPECT_EQ(other.totalPoints, 1234);
        EXPECT_EQ(other.levelPoints, 56);
        EXPECT_EQ(other.extremeMode, 1);
        EXPECT_EQ(other.level, 4);
        for (std::int32_t col = 0; col < 10; ++col) {
            for (std::int32_t row = 0; row < 10; ++row) {
                EXPECT_EQ(other.board.cellAt(col, row), (col + row) % 8 - 1);
            }
        }
        EXPECT_FALSE(readSavedGame(other)) << "a saved game is resumed once";
    });
}

TEST(SavedGame, RuleSetTwoMeansExtremeAndIsWrittenBackAsOne) {
    inDevice([](Game& game) {
        writeBytes(hostFile("save.dat"), saveBytes(10, 20, 2, 3, 1));
        ASSERT_TRUE(readSavedGame(game));
        // The mode is brought to 1 as the file is read, so the rest of the game sees only one
        // value for Extreme.
        EXPECT_EQ(game.extremeMode, 1);
        // The read removed the file, so the bytes checked next come from this write alone.
        writeSavedGame(game);
        EXPECT_EQ(intAt(readBytes(hostFile("save.dat")), 8), 1);
    });
}

TEST(SavedGame, UnplayableFilesAreRefusedAndRemoved) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    auto shortFile = saveBytes(0, 0, 0, 1, 0);
    // One byte less than the 116 of a full save.
    shortFile.resize(115);
    // Each case spoils an otherwise playable file. Cells 7 and -2 lie just outside the range of -1
    // to 6, and the two halves of "sum beyond 32 bits" add up to 2200000000, above the largest
    // signed value of 2147483647.
    const Case cases[] = {
        {"short", shortFile},
        {"cell 7", saveBytes(0, 0, 0, 1, 7)},
        {"cell -2", saveBytes(0, 0, 0, 1, -2)},
        {"level 0", saveBytes(0, 0, 0, 0, 1)},
        {"level -3", saveBytes(0, 0, 0, -3, 1)},
        {"level beyond reach", saveBytes(0, 0, 1, 2000000000, 1)},
        // Points no game can reach; their sum would not fit the score's 32 bits.
        {"total points 0x7FFFFFFF", saveBytes(0x7FFFFFFF, 0, 0, 1, 1)},
        {"level points 0x7FFFFFFF", saveBytes(0, 0x7FFFFFFF, 0, 1, 1)},
        {"sum beyond 32 bits", saveBytes(1100000000, 1100000000, 0, 1, 1)},
        {"negative total", saveBytes(-1, 0, 0, 1, 1)},
        {"negative level points", saveBytes(0, std::int32_t(0x80000000u), 0, 1, 1)},
    };
    inDevice([&](Game& game) {
        for (const Case& c : cases) {
            writeBytes(hostFile("save.dat"), c.bytes);
            // 9 is a marker: a refused file must be turned down before any of its values reaches
            // the game.
            game.level = 9;
            EXPECT_FALSE(readSavedGame(game)) << c.name;
            EXPECT_EQ(game.level, 9) << c.name;
            EXPECT_FALSE(std::filesystem::exists(hostFile("save.dat"))) << c.name;
        }
    });
}

// The name entry a page may be ended during: the finished game and the place its score took under "Player".
std::vector<std::uint8_t> entryBytes(const std::vector<std::uint8_t>& save, std::int32_t place) {
    // The place follows the 116 bytes of the save as a fifth 32-bit number, 120 bytes in all.
    std::vector<std::uint8_t> b = save;
    for (int s = 0; s < 32; s += 8) b.push_back(std::uint8_t(std::uint32_t(place) >> s));
    return b;
}

TEST(PendingEntry, RoundTripKeepsTheFile) {
    inDevice([](Game& game) {
        // The table must agree with the entry for it to be read back: place 3 of the Classic
        // scores holds 1500 + 2 = 1502 under the name "Player".
        game.classicScores[3] = 1502;
        copyName(game.classicNames[3], u"Player");
        game.totalPoints = 1500;
        game.levelPoints = 2;
        game.extremeMode = 0;
        game.level = 2;
        game.board.setCell(4, 5, 3);
        writePendingEntry(game, 3);
        const auto bytes = readBytes(hostFile("entry.dat"));
        ASSERT_EQ(bytes.size(), EntryFileSize);
        EXPECT_EQ(intAt(bytes, SaveFileSize), 3);

        // The game is changed between writing and reading, so the values checked below must come
        // from the file.
        game.totalPoints = 0;
        game.board.setCell(4, 5, 1);
        // -9 is never a valid place, so it shows whether the read set the variable.
        std::int32_t place = -9;
        ASSERT_TRUE(readPendingEntry(game, place));
        EXPECT_EQ(place, 3);
        EXPECT_EQ(game.totalPoints, 1500);
        EXPECT_EQ(game.level, 2);
        EXPECT_EQ(game.board.cellAt(4, 5), 3);
        EXPECT_TRUE(std::filesystem::exists(hostFile("entry.dat"))) << "kept until the name is typed";
        removePendingEntry();
        EXPECT_FALSE(readPendingEntry(game, place));
    });
}

TEST(PendingEntry, AnEntryThatNoLongerStandsIsRefused) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const auto game300 = saveBytes(300, 12, 0, 2, 1);  // 312 points in Classic
    auto shortFile = entryBytes(game300, 0);
    shortFile.pop_back();
    auto longFile = entryBytes(game300, 0);
    longFile.push_back(0);
    // Each case breaks one condition. Places run from -1 to 9, so 10 and -2 are the nearest wrong
    // ones; a score of 313 no longer matches the 312 in the table.
    const Case cases[] = {
        {"short", shortFile},
        {"longer", longFile},
        {"place 10", entryBytes(game300, 10)},
        {"place -2", entryBytes(game300, -2)},
        {"another score at the place", entryBytes(saveBytes(300, 13, 0, 2, 1), 0)},
        {"another rule set", entryBytes(saveBytes(300, 12, 1, 2, 1), 0)},
        {"a named entry", entryBytes(game300, 1)},
        {"an unplayable game", entryBytes(saveBytes(300, 12, 0, 0, 1), 0)},
    };
    inDevice([&](Game& game) {
        game.classicScores[0] = 312;
        copyName(game.classicNames[0], u"Player");
        // The same score as at place 0 but under another name, so the "named entry" case can fail
        // only on the name.
        game.classicScores[1] = 312;
        copyName(game.classicNames[1], u"Dana");
        for (const Case& c : cases) {
            writeBytes(hostFile("entry.dat"), c.bytes);
            game.level = 9;
            std::int32_t place = -9;
            EXPECT_FALSE(readPendingEntry(game, place)) << c.name;
            EXPECT_EQ(game.level, 9) << c.name;
            // The output argument must stay untouched as well when the entry is refused.
            EXPECT_EQ(place, -9) << c.name;
        }
        // Below the table: nothing in it to match.
        writeBytes(hostFile("entry.dat"), entryBytes(saveBytes(5, 0, 1, 1, 1), -1));
        // The marker is reset so that the -1 below must come from the file.
        std::int32_t place = -9;
        EXPECT_TRUE(readPendingEntry(game, place));
        EXPECT_EQ(place, -1);
    });
}

TEST(DataFiles, AFullDiskKeepsTheOldScoresAndMakesNoEmptySave) {
    testing_support::SmallDisk disk(64 * 1024);
    // Mounting needs rights that the test run may lack, so the test is skipped there and not
    // failed.
    if (!disk.mounted()) GTEST_SKIP() << "no right to mount a tmpfs here";
    plat::test::TestDevice device({true, 133485408000000000ULL, false, disk.path()});
    device.run(plat::test::asMain([&] {
        Game game;
        // Written while there is still room, so the scores have an old file to lose and the saved
        // game has none.
        writeScoreFile(game);
        const auto before = readBytes(hostFile("scores.dat"));
        ASSERT_EQ(before.size(), ScoreFileSize);
        disk.fill();
        testing::internal::CaptureStderr();
        // The score differs from the one on disk, so a write that did get through would show in
        // the comparison.
        game.classicScores[0] = 99999;
        game.level = 4;
        for (int twice = 0; twice < 2; ++twice) {
            writeScoreFile(game);
            writeSavedGame(game);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        // A writer that emptied the old file before finding the disk full would fail here.
        EXPECT_EQ(readBytes(hostFile("scores.dat")), before);
        EXPECT_FALSE(std::filesystem::exists(hostFile("save.dat"))) << "not even an empty one";
        // Said once for each file, however often the game tries.
        EXPECT_EQ(said.find("cannot save \\scores.dat"), said.rfind("cannot save \\scores.dat")) << said;
        EXPECT_NE(said.find("cannot save \\save.dat"), std::string::npos) << said;
        EXPECT_EQ(said.find("cannot save \\save.dat"), said.rfind("cannot save \\save.dat")) << said;
        // Only what is true: the scores had an old file, the resumed game's had none.
        EXPECT_NE(said.find("\\scores.dat: No space left on device; the old file is kept"), std::string::npos) << said;
        EXPECT_NE(said.find("\\save.dat: No space left on device; there was no earlier copy"), std::string::npos) << said;
    }));
}

TEST(Settings, KeysLanguageAndInstallFolder) {
    inDevice([](Game& game) {
        plat::RegKey* key = nullptr;
        // The key opens although the test has not created it.
        EXPECT_TRUE(plat::regOpenKey(u"SOFTWARE\\Brellix", &key));
        plat::regCloseKey(key);
        std::int32_t lcid = 99;
        EXPECT_TRUE(readLanguageSetting(lcid));
        EXPECT_EQ(lcid, 0);
        // Reading gives 0 both for no choice and for a recorded 0, so only this function tells the
        // two apart.
        EXPECT_FALSE(languageRecorded());
        writeLanguageSetting(0);
        EXPECT_TRUE(languageRecorded()) << "English chosen is a choice";
        writeLanguageSetting(0x407);
        EXPECT_TRUE(readLanguageSetting(lcid));
        EXPECT_EQ(lcid, 0x407);

        // With no installer key the folder is empty text, not an error.
        EXPECT_EQ(readInstallDir(), u"");
        ASSERT_TRUE(plat::regCreateKey(u"\\SOFTWARE\\Apps\\Brellix Quorble", &key));
        plat::regSetString(key, u"InstallDir", u"\\Games\\Quorble");
        plat::regCloseKey(key);
        EXPECT_EQ(readInstallDir(), u"\\Games\\Quorble");
        // The folder has to exist on the host for the score file to be written there as recorded.
        std::filesystem::create_directories(plat::deviceRoot() / "Games" / "Quorble");
        writeScoreFile(game);
        EXPECT_TRUE(std::filesystem::exists(plat::deviceRoot() / "Games" / "Quorble" / "scores.dat"));
    });
}

TEST(Settings, AnInstallFolderThatCannotBeUsedKeepsTheDataWhereTheInstallerWouldAndSaysSo) {
    struct Case {
        const char* name;
        std::u16string installDir;
        std::function<void(const std::filesystem::path& root)> arrange;
        std::filesystem::path keptIn;  // relative to the root
    };
    // The process number keeps test runs at the same time from sharing the folder.
    const std::filesystem::path outside =
        std::filesystem::temp_directory_path() / ("quorble-outside-" + std::to_string(::getpid()));
    const std::string outsideHost = outside.string();
    // Each byte becomes one UTF-16 unit, which suits only a path in plain ASCII.
    const std::u16string outsideText(outsideHost.begin(), outsideHost.end());
    // In the first case the parent folder exists, so the data still goes to the recorded folder,
    // which is made again. The other three cannot be used at all and fall back to the root.
    const Case cases[] = {
        {"the game's folder removed", u"\\Program Files\\Quorble",
         [](const std::filesystem::path& root) { std::filesystem::create_directories(root / "Program Files"); },
         "Program Files/Quorble"},
        {"a path leading out of the root", u"\\..\\..\\elsewhere", [](const std::filesystem::path&) {}, ""},
        {"an absolute host path", outsideText,
         [&](const std::filesystem::path&) { std::filesystem::create_directories(outside); }, ""},
        {"a file", u"\\Quorble",
         [](const std::filesystem::path& root) { std::ofstream(root / "Quorble") << "not a folder"; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inDevice([&](Game& game) {
            const auto root = plat::deviceRoot();
            c.arrange(root);
            plat::RegKey* key = nullptr;
            ASSERT_TRUE(plat::regCreateKey(u"\\SOFTWARE\\Apps\\Brellix Quorble", &key));
            plat::regSetString(key, u"InstallDir", c.installDir);
            plat::regCloseKey(key);
            testing::internal::CaptureStderr();
            // The read happens inside the capture too, so the message must appear once for this
            // read and the four writes together.
            EXPECT_FALSE(readScoreFile(game));
            game.state = StateIdle;
            for (int twice = 0; twice < 2; ++twice) {
                writeScoreFile(game);
                writeSavedGame(game);
            }
            const std::string said = testing::internal::GetCapturedStderr();
            for (const char* name : {"scores.dat", "save.dat"}) {
                // A missing file reads as zero bytes, so the size check also proves that the file
                // was written.
                EXPECT_EQ(readBytes(root / c.keptIn / name).size(), std::string(name) == "save.dat" ? SaveFileSize
                                                                                                    : ScoreFileSize)
                    << name;
            }
            // Checked in each case, although only one of them names this folder.
            EXPECT_FALSE(std::filesystem::exists(outside / "scores.dat")) << "nothing outside the root";
            const auto told = said.find("the installation folder");
            EXPECT_NE(told, std::string::npos) << said;
            EXPECT_EQ(told, said.rfind("the installation folder")) << "said once: " << said;
        });
    }
    std::error_code ec;
    // The folder lies outside the device, so the test removes it itself; the error_code form does
    // not throw.
    std::filesystem::remove_all(outside, ec);
}

TEST(Settings, PathsMustFitTheDevice) {
    EXPECT_EQ(dataFilePath(u"", u"scores.dat"), std::optional<std::u16string>(u"\\scores.dat"));
    EXPECT_EQ(dataFilePath(u"\\A", u"save.dat"), std::optional<std::u16string>(u"\\A\\save.dat"));
    // 250 + 1 + 10 = 261 units are too long for a device path, and the answer is no path at all
    // rather than one cut short.
    EXPECT_FALSE(dataFilePath(std::u16string(250, u'a'), u"scores.dat").has_value());
}

}  // namespace
