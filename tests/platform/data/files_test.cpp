// Device paths inside the root, files opened without sharing, and language names.
#include <gtest/gtest.h>

#include "device_root_fixture.h"

namespace {

using testing_support::readText;
using testing_support::writeText;

class FilesTest : public DeviceRootTest {
protected:
    std::string readAll(std::u16string_view path) {
        plat::File* file = plat::openExisting(path);
        if (file == nullptr) return "<not opened>";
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
    const auto outside = root().parent_path() / (root().filename().string() + "-outside");
    std::filesystem::create_directories(outside);
    writeText(outside / "secret.txt", "secret");
    std::filesystem::create_directories(root() / "a");
    std::filesystem::create_directory_symlink(outside, root() / "out");
    std::filesystem::create_symlink(outside / "secret.txt", root() / "a" / "secret.lnk");
    std::filesystem::create_symlink(outside / "later.txt", root() / "dangling");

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
    ASSERT_TRUE(writeAll(u"\\Quorble\\scores.dat", "short"));
    EXPECT_EQ(readText(root() / "Quorble" / "scores.dat"), "short");

    plat::File* file = plat::openExisting(u"\\Quorble\\scores.dat");
    ASSERT_NE(file, nullptr);
    char buffer[16] = {};
    std::uint32_t read = 99;
    EXPECT_TRUE(plat::readFile(file, buffer, 3, read));
    EXPECT_EQ(read, 3u);
    EXPECT_TRUE(plat::readFile(file, buffer, sizeof buffer, read));  // a short read at the end is no error
    EXPECT_EQ(read, 2u);
    EXPECT_TRUE(plat::readFile(file, buffer, sizeof buffer, read));
    EXPECT_EQ(read, 0u);
    std::uint32_t written = 99;
    EXPECT_FALSE(plat::writeFile(file, "x", 1, written));  // opened for reading only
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
    EXPECT_EQ(plat::openExisting(u"\\scores.dat"), nullptr);
    EXPECT_EQ(plat::openExisting(u"\\SCORES.DAT"), nullptr);  // the same file by another spelling
    EXPECT_EQ(plat::createAlways(u"\\scores.dat"), nullptr);
    EXPECT_FALSE(plat::deleteFile(u"\\scores.dat"));
    EXPECT_EQ(readText(root() / "scores.dat"), "scores");  // not emptied by the refused create
    plat::closeFile(reader);

    plat::File* writer = plat::createAlways(u"\\scores.dat");
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(plat::openExisting(u"\\scores.dat"), nullptr);
    EXPECT_EQ(plat::createAlways(u"\\scores.dat"), nullptr);
    plat::closeFile(writer);

    EXPECT_TRUE(plat::deleteFile(u"\\scores.dat"));
    EXPECT_FALSE(std::filesystem::exists(root() / "scores.dat"));
}

TEST(FilesWithoutRoot, NothingIsReachable) {
    plat::setDeviceRoot({});
    EXPECT_TRUE(plat::deviceRoot().empty());
    EXPECT_FALSE(plat::hostPath(u"\\scores.dat"));
    EXPECT_EQ(plat::openExisting(u"\\scores.dat"), nullptr);
    EXPECT_EQ(plat::createAlways(u"\\scores.dat"), nullptr);
}

// Each language is named in itself, capitalised as it begins a line; the region only where it is not the one
// the language implies. An id no locale has is not named.
TEST(LanguageNames, KnownLanguagesHaveTheirNativeNames) {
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
    for (std::uint32_t unknown : {0x041D0u, 0u, 0x9999u, 0xFFFFu, 0x0400u, 0x0800u, 0x10407u}) {
        std::u16string untouched = u"before";
        EXPECT_FALSE(plat::nativeLanguageName(unknown, untouched)) << std::hex << unknown;
        EXPECT_EQ(untouched, u"before");
    }
}

}  // namespace
