// Device paths inside the root, files opened without sharing, and language names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <vector>

#include "device_root_fixture.h"
#include "small_disk.h"

namespace {

using testing_support::readText;
using testing_support::writeText;

// Checks device files from both sides: readAll and writeAll go through the platform's functions,
// while readText, writeText and namesIn look at the host folder behind them. Content written
// through the platform reaches its final name only at closeFile, so the tests close a file before
// they check the result on disk. Apart from the tests of a small disk, of a missing root and of
// language names, each runs in the fresh root its fixture sets.
class FilesTest : public DeviceRootTest {
protected:
    std::string readAll(std::u16string_view path) {
        plat::File* file = plat::openExisting(path);
        if (file == nullptr) return "<not opened>";
        // One read of at most 64 bytes, so this suits only short contents. The string is then cut
        // to what was read.
        std::string out(64, '\0');
        std::uint32_t read = 0;
        EXPECT_TRUE(plat::readFile(file, out.data(), std::uint32_t(out.size()), read));
        plat::closeFile(file);
        out.resize(read);
        return out;
    }
    bool writeAll(std::u16string_view path, std::string_view text) {
        plat::File* file = plat::createAlways(path);
        if (file == nullptr) return false;
        std::uint32_t written = 0;
        // written is compared only after writeFile has set it, as && evaluates its left side
        // first. The file is closed whether or not the write succeeded.
        const bool ok = plat::writeFile(file, text.data(), std::uint32_t(text.size()), written) && written == text.size();
        plat::closeFile(file);
        return ok;
    }
};

TEST_F(FilesTest, DevicePathsMapIntoTheRoot) {
    std::filesystem::create_directories(root() / "Program Files" / "Quorble");
    struct Case {
        std::u16string_view device;
        std::filesystem::path host;
    };
    // The path need not exist to be mapped. Parts that do exist are found without regard to case
    // and take the host's spelling, as with "QUORBLE", while "save.dat", which is not there, keeps
    // the spelling it was given. A missing first separator or an extra last one changes nothing.
    const Case cases[] = {
        {u"\\a\\b", root() / "a" / "b"},
        {u"a\\b", root() / "a" / "b"},
        {u"\\a/b", root() / "a" / "b"},
        {u"\\Program Files\\Quorble\\scores.dat", root() / "Program Files" / "Quorble" / "scores.dat"},
        {u"\\program files\\QUORBLE\\save.dat", root() / "Program Files" / "Quorble" / "save.dat"},
        {u"\\Program Files\\", root() / "Program Files"},
        {u"\\", root()},
        {u"", root()},
    };
    for (const auto& c : cases) {
        const auto host = plat::hostPath(c.device);
        ASSERT_TRUE(host) << std::string(c.device.begin(), c.device.end());
        EXPECT_EQ(*host, c.host);
    }
}

TEST_F(FilesTest, PathsThatLeaveTheRootOrAreMalformedAreRefused) {
    // A folder beside the root, named after it. The fixture does not know of it, so the test
    // removes it itself at the end.
    const auto outside = root().parent_path() / (root().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    writeText(outside / "secret.txt", "secret");
    std::filesystem::create_directories(root() / "a");
    std::filesystem::create_directory_symlink(outside, root() / "out");
    std::filesystem::create_symlink(outside / "secret.txt", root() / "a" / "secret.lnk");
    // The target does not exist, so creating a file through this link would make later.txt outside
    // the root. That is checked at the end.
    std::filesystem::create_symlink(outside / "later.txt", root() / "dangling");

    // "\a\..\b" would end up inside the root and is refused all the same: dot parts are not
    // resolved. The two explicit lengths are needed to carry a zero character and a lone
    // surrogate, 0xD800; without a length the first string would end at its zero. The last four
    // are links leading outside.
    const std::u16string_view refused[] = {
        u"\\..\\x",
        u"..\\x",
        u"\\a\\..\\..\\x",
        u"\\a\\..\\b",
        u"\\a\\.\\b",
        u"\\a\\\\b",
        u"\\\\server\\share",
        std::u16string_view(u"\\a\0b", 4),
        u"\\a:b",
        u"\\a*b",
        u"\\a?b",
        u"\\a\x01",
        std::u16string_view(u"\\a\xD800", 3),
        u"\\out\\secret.txt",
        u"\\a\\secret.lnk",
        u"\\dangling",
        u"\\out",
    };
    for (const auto& path : refused) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        EXPECT_FALSE(plat::hostPath(path));
        // Each function that takes a path must refuse it by itself, not just hostPath.
        EXPECT_EQ(plat::openExisting(path), nullptr);
        EXPECT_EQ(plat::createAlways(path), nullptr);
        EXPECT_FALSE(plat::deleteFile(path));
    }
    EXPECT_EQ(readText(outside / "secret.txt"), "secret");
    EXPECT_FALSE(std::filesystem::exists(outside / "later.txt"));
    std::filesystem::remove_all(outside);
}

TEST_F(FilesTest, LinksThatStayInsideTheRootAreFollowed) {
    writeText(root() / "data" / "scores.dat", "scores");
    std::filesystem::create_directory_symlink(root() / "data", root() / "alias");
    EXPECT_EQ(readAll(u"\\alias\\scores.dat"), "scores");
}

TEST_F(FilesTest, WritesReplaceAndReadsReturnWhatIsThere) {
    std::filesystem::create_directories(root() / "Quorble");
    ASSERT_TRUE(writeAll(u"\\Quorble\\scores.dat", "a longer first content"));
    // 5 bytes over 22: any remainder of the first content would show that the file was overwritten
    // in place and not replaced.
    ASSERT_TRUE(writeAll(u"\\Quorble\\scores.dat", "short"));
    EXPECT_EQ(readText(root() / "Quorble" / "scores.dat"), "short");

    plat::File* file = plat::openExisting(u"\\Quorble\\scores.dat");
    ASSERT_NE(file, nullptr);
    char buffer[16] = {};
    // 99 can be no result of these reads, so it shows that the count is set. The five bytes of
    // "short" come as 3, then 2, then 0 at the end.
    std::uint32_t read = 99;
    EXPECT_TRUE(plat::readFile(file, buffer, 3, read));
    EXPECT_EQ(read, 3u);
    EXPECT_TRUE(plat::readFile(file, buffer, sizeof buffer, read));  // a short read at the end is no error
    EXPECT_EQ(read, 2u);
    EXPECT_TRUE(plat::readFile(file, buffer, sizeof buffer, read));
    EXPECT_EQ(read, 0u);
    std::uint32_t written = 99;
    EXPECT_FALSE(plat::writeFile(file, "x", 1, written));  // opened for reading only
    // A refused write also sets its count, from 99 to 0.
    EXPECT_EQ(written, 0u);
    plat::closeFile(file);

    file = plat::createAlways(u"\\Quorble\\save.dat");
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(plat::readFile(file, buffer, 1, read));  // opened for writing only
    plat::closeFile(file);
}

TEST_F(FilesTest, MissingFilesAndFoldersFail) {
    EXPECT_EQ(plat::openExisting(u"\\none.dat"), nullptr);
    EXPECT_EQ(plat::createAlways(u"\\No Folder\\scores.dat"), nullptr);  // folders are never made on the way
    EXPECT_FALSE(std::filesystem::exists(root() / "No Folder"));
    EXPECT_FALSE(plat::deleteFile(u"\\none.dat"));
    std::filesystem::create_directories(root() / "folder");
    EXPECT_EQ(plat::openExisting(u"\\folder"), nullptr);
    // A folder of that name is neither opened, replaced nor deleted as if it were a file.
    EXPECT_EQ(plat::createAlways(u"\\folder"), nullptr);
    EXPECT_FALSE(plat::deleteFile(u"\\folder"));
    std::uint32_t count = 0;
    EXPECT_FALSE(plat::readFile(nullptr, nullptr, 0, count));
    EXPECT_FALSE(plat::writeFile(nullptr, nullptr, 0, count));
    plat::closeFile(nullptr);
}

TEST_F(FilesTest, AnOpenFileCannotBeOpenedReplacedOrDeletedUntilClosed) {
    ASSERT_TRUE(writeAll(u"\\scores.dat", "scores"));
    plat::File* reader = plat::openExisting(u"\\scores.dat");
    ASSERT_NE(reader, nullptr);
    // Even a second reader is refused: an open file is shared with no one.
    EXPECT_EQ(plat::openExisting(u"\\scores.dat"), nullptr);
    EXPECT_EQ(plat::openExisting(u"\\SCORES.DAT"), nullptr);  // the same file by another spelling
    EXPECT_EQ(plat::createAlways(u"\\scores.dat"), nullptr);
    EXPECT_FALSE(plat::deleteFile(u"\\scores.dat"));
    EXPECT_EQ(readText(root() / "scores.dat"), "scores");  // not emptied by the refused create
    plat::closeFile(reader);

    plat::File* writer = plat::createAlways(u"\\scores.dat");
    ASSERT_NE(writer, nullptr);
    // The same holds while the file is open for writing.
    EXPECT_EQ(plat::openExisting(u"\\scores.dat"), nullptr);
    EXPECT_EQ(plat::createAlways(u"\\scores.dat"), nullptr);
    plat::closeFile(writer);

    EXPECT_TRUE(plat::deleteFile(u"\\scores.dat"));
    EXPECT_FALSE(std::filesystem::exists(root() / "scores.dat"));
}

// The names in a folder, sorted.
std::vector<std::string> namesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // directory_iterator promises no order, and callers compare whole lists or pick a name by its
    // index.
    std::sort(names.begin(), names.end());
    return names;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST_F(FilesTest, AWrittenFileReplacesTheOldOneOnlyWhenClosed) {
    ASSERT_TRUE(writeAll(u"\\scores.dat", "old scores"));
    plat::File* file = plat::createAlways(u"\\scores.dat");
    ASSERT_NE(file, nullptr);
    std::uint32_t written = 0;
    ASSERT_TRUE(plat::writeFile(file, "new", 3, written));
    // Stopped here, the program would leave the old file whole, and a temporary that "*.dat" still finds.
    EXPECT_EQ(readText(root() / "scores.dat"), "old scores");
    const auto during = namesIn(root());
    ASSERT_EQ(during.size(), 2u);
    // "scores.dat" sorts before any longer name that starts with it, so index 1 is the temporary.
    // The first 11 characters are the file's name and the "~".
    EXPECT_EQ(during[1].substr(0, 11), "scores.dat~");
    EXPECT_EQ(during[1].substr(during[1].size() - 4), ".dat");
    EXPECT_EQ(readAll(u"\\scores.dat"), "<not opened>") << "no one reads a file while it is being replaced";
    EXPECT_TRUE(plat::closeFile(file));
    EXPECT_EQ(readText(root() / "scores.dat"), "new");
    // Closing moves the new content to the final name and leaves no temporary.
    EXPECT_EQ(namesIn(root()), std::vector<std::string>{"scores.dat"});
}

TEST_F(FilesTest, StrayTemporariesNeitherStopReadsNorStay) {
    writeText(root() / "save.dat", "saved");
    writeText(root() / "save.dat~k3j9qa.dat", "half");  // left by a run that was killed
    // This name has seven characters between "~" and ".dat" where the one above has six. Only the
    // one above may be gone after the save: a file that merely looks similar must be kept.
    writeText(root() / "save.dat~notours.dat", "someone else's");
    EXPECT_EQ(readAll(u"\\save.dat"), "saved");
    ASSERT_TRUE(writeAll(u"\\save.dat", "again"));
    EXPECT_EQ(readText(root() / "save.dat"), "again");
    EXPECT_EQ(namesIn(root()), (std::vector<std::string>{"save.dat", "save.dat~notours.dat"}));
}

TEST_F(FilesTest, AFifoOrAFolderIsMissingAtOnceAndSaidOnce) {
    ASSERT_EQ(::mkfifo((root() / "scores.dat").c_str(), 0644), 0);
    std::filesystem::create_directories(root() / "save.dat");
    testing::internal::CaptureStderr();
    // The second round repeats every refusal. \scores.dat is refused six times in all and
    // \save.dat twice, yet each may be reported only once.
    for (int twice = 0; twice < 2; ++twice) {
        // Opening a FIFO for reading used to wait for a writer for ever.
        EXPECT_EQ(plat::openExisting(u"\\scores.dat"), nullptr);
        EXPECT_EQ(plat::createAlways(u"\\scores.dat"), nullptr);
        EXPECT_FALSE(plat::deleteFile(u"\\scores.dat"));
        EXPECT_EQ(plat::openExisting(u"\\save.dat"), nullptr);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(said, "\\scores.dat is not a regular file"), 1u) << said;
    EXPECT_EQ(countOf(said, "\\save.dat is not a regular file"), 1u) << said;
    struct stat st {};
    // lstat examines the entry itself without opening it, so it cannot wait on the FIFO.
    ASSERT_EQ(::lstat((root() / "scores.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

TEST(FilesOnASmallDisk, AFullDiskOrAReadOnlyFolderKeepsTheOldFile) {
    for (const bool readOnly : {false, true}) {
        SCOPED_TRACE(readOnly ? "read-only" : "full");
        testing_support::SmallDisk disk(64 * 1024);
        // Mounting needs rights that not every machine grants, so the test is skipped there and
        // not failed. The device root has not been set yet at this point.
        if (!disk.mounted()) GTEST_SKIP() << "no right to mount a tmpfs here";
        plat::setDeviceRoot(disk.path());
        const std::string old(1364, 'o');
        plat::File* file = plat::createAlways(u"\\scores.dat");
        ASSERT_NE(file, nullptr);
        std::uint32_t written = 0;
        ASSERT_TRUE(plat::writeFile(file, old.data(), std::uint32_t(old.size()), written));
        // The old content must be safely in place before the disk is filled or made read-only, as
        // everything below compares with it.
        ASSERT_TRUE(plat::closeFile(file));
        if (readOnly) {
            ASSERT_TRUE(disk.makeReadOnly());
        } else {
            disk.fill();
        }
        testing::internal::CaptureStderr();
        const std::string fresh(20000, 'n');
        for (int twice = 0; twice < 2; ++twice) {
            file = plat::createAlways(u"\\scores.dat");
            // The failure may come at once from createAlways or only later. If a file is given,
            // the write of 20000 bytes must fail, and closing must report failure too and leave
            // the old file in place.
            if (file != nullptr) {
                EXPECT_FALSE(plat::writeFile(file, fresh.data(), std::uint32_t(fresh.size()), written));
                EXPECT_FALSE(plat::closeFile(file));
            }
        }
        const std::string said = testing::internal::GetCapturedStderr();
        // Two failed saves of the same file give one message.
        EXPECT_EQ(countOf(said, "cannot save \\scores.dat"), 1u) << said;
        EXPECT_EQ(readText(disk.path() / "scores.dat"), old);
        auto names = namesIn(disk.path());
        // The file that used up the space is taken out of the list, so both rounds expect the same
        // names. In the read-only round there is none and nothing is erased.
        names.erase(std::remove(names.begin(), names.end(), "filler"), names.end());
        EXPECT_EQ(names, std::vector<std::string>{"scores.dat"}) << "no temporary left behind";
        // The disk goes away at the end of each round, so the device root must stop pointing at it
        // first.
        plat::setDeviceRoot({});
    }
}

TEST(FilesWithoutRoot, NothingIsReachable) {
    plat::setDeviceRoot({});
    EXPECT_TRUE(plat::deviceRoot().empty());
    // With a root set this path is accepted, so the missing root alone is the reason for the
    // refusal.
    EXPECT_FALSE(plat::hostPath(u"\\scores.dat"));
    EXPECT_EQ(plat::openExisting(u"\\scores.dat"), nullptr);
    EXPECT_EQ(plat::createAlways(u"\\scores.dat"), nullptr);
}

// Each language is named in itself, capitalised as it begins a line; the region only where it is not the one
// the language implies. An id no locale has is not named.
TEST(LanguageNames, KnownLanguagesHaveTheirNativeNames) {
    // The low ten bits of an id give the language and the bits above them the region: 0x0407 and
    // 0x0C07 share language 7, and only the second has its region named. 0x040A and 0x0C0A are
    // both plain Spanish, while both Portuguese ids carry a region.
    const std::pair<std::uint32_t, std::u16string_view> names[] = {
        {0x0407, u"Deutsch"},       {0x040C, u"Français"},      {0x0C0A, u"Español"},
        {0x040A, u"Español"},       {0x0410, u"Italiano"},      {0x0413, u"Nederlands"},
        {0x0416, u"Português (Brasil)"},     {0x0816, u"Português (Portugal)"},
        {0x0415, u"Polski"},        {0x041D, u"Svenska"},       {0x0419, u"Русский"},
        {0x0411, u"日本語"},        {0x0402, u"Български"},     {0x0409, u"English"},
        {0x0C07, u"Deutsch (Österreich)"},                      {0x0414, u"Norsk bokmål"},
        {0x0804, u"中文"},          {0x0404, u"中文（台灣）"},  {0x041F, u"Türkçe"},
    };
    for (const auto& [lcid, name] : names) {
        std::u16string out;
        EXPECT_TRUE(plat::nativeLanguageName(lcid, out)) << std::hex << lcid;
        EXPECT_EQ(out, name) << std::hex << lcid;
    }
    // 0x0400 and 0x0800 have a region part but language 0. 0x10407 would become German if cut to
    // 16 bits, so the whole value has to be checked.
    for (std::uint32_t unknown : {0x041D0u, 0u, 0x9999u, 0xFFFFu, 0x0400u, 0x0800u, 0x10407u}) {
        std::u16string untouched = u"before";
        EXPECT_FALSE(plat::nativeLanguageName(unknown, untouched)) << std::hex << unknown;
        // On failure the caller's text is left alone, so a name set beforehand can serve as the
        // fallback.
        EXPECT_EQ(untouched, u"before");
    }
}

}  // namespace
