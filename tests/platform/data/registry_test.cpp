// The registry: keys and values, their file in the device root, damaged files and concurrent use.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <thread>
#include <vector>

#include "device_root_fixture.h"
#include "platform/registry.h"

namespace {

using testing_support::readText;
using testing_support::writeText;

// These tests drive the registry through its key handles and compare what it answers with what
// registry.reg holds under a device root. A typical path is create() or open(), then a set call,
// which writes the file by itself, then restart() and a query that has to be answered from the
// file. Keys are closed before restart() or a change of root, so no handle is used across a
// reload. Some tests put a damaged file, a folder, a link or a fifo at or around the file's place
// first, to see what the registry makes of it.
class RegistryTest : public DeviceRootTest {
protected:
    std::filesystem::path file() const { return root() / "Windows" / "registry.reg"; }

    // Makes the registry read its file again, as a new run of the program would.
    void restart() { plat::setDeviceRoot(root()); }

    // Turns a refusal into null, so a test can check the pointer alone. The caller closes the key;
    // a null one may go to regCloseKey too.
    plat::RegKey* open(std::u16string_view path) {
        plat::RegKey* key = nullptr;
        return plat::regOpenKey(path, &key) ? key : nullptr;
    }
    // Like open(), but a key that is not there is made, along with its parents.
    plat::RegKey* create(std::u16string_view path) {
        plat::RegKey* key = nullptr;
        return plat::regCreateKey(path, &key) ? key : nullptr;
    }
};

TEST_F(RegistryTest, SettingsSurviveARestartThroughTheFile) {
    plat::RegKey* settings = create(u"SOFTWARE\\Brellix\\Quorble");
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(plat::regSetDword(settings, u"Lang", 0x0407));
    plat::regCloseKey(settings);
    plat::RegKey* installer = create(u"\\SOFTWARE\\Apps\\Brellix Quorble");
    ASSERT_NE(installer, nullptr);
    EXPECT_TRUE(plat::regSetString(installer, u"InstallDir", u"\\Program Files\\Quorble"));
    plat::regCloseKey(installer);

    const std::string text = readText(file());
    // The path is written as it was created and the number as eight hex digits, so 0x0407 becomes
    // 00000407.
    EXPECT_NE(text.find("[SOFTWARE\\Brellix\\Quorble]\n\"Lang\"=dword:00000407\n"), std::string::npos) << text;
    // The leading backslash of the path is dropped, while each backslash inside a value is
    // doubled. Four in this literal are two in the file and one in the value.
    EXPECT_NE(text.find("[SOFTWARE\\Apps\\Brellix Quorble]\n\"InstallDir\"=\"\\\\Program Files\\\\Quorble\"\n"),
              std::string::npos)
        << text;
    // A temporary that outlived the write would show that the last step of replacing the file was
    // missed.
    EXPECT_FALSE(std::filesystem::exists(root() / "Windows" / "registry.reg.tmp"));

    restart();
    // Key paths and value names match whatever their case, also after they have been read back
    // from the file.
    plat::RegKey* again = open(u"software\\BRELLIX\\quorble");
    ASSERT_NE(again, nullptr);
    std::uint32_t lang = 0;
    EXPECT_TRUE(plat::regQueryDword(again, u"LANG", lang));
    EXPECT_EQ(lang, 0x0407u);
    plat::regCloseKey(again);
    // Not asserted, because a query on a null key just returns false and the expectation below
    // then reports it.
    plat::RegKey* dir = open(u"\\SOFTWARE\\Apps\\Brellix Quorble");
    std::u16string installDir;
    EXPECT_TRUE(plat::regQueryString(dir, u"InstallDir", installDir, 520));
    EXPECT_EQ(installDir, u"\\Program Files\\Quorble");
    plat::regCloseKey(dir);
}

TEST_F(RegistryTest, CreatingAKeyCreatesItsParentsAndOpeningAMissingOneFails) {
    // Only the deepest path is created, so the loop finds SOFTWARE and SOFTWARE\Brellix only if
    // they were made along the way.
    plat::regCloseKey(create(u"SOFTWARE\\Brellix\\Quorble"));
    for (const auto* path : {u"SOFTWARE", u"\\SOFTWARE\\Brellix", u"software\\brellix\\quorble"}) {
        plat::RegKey* key = open(path);
        EXPECT_NE(key, nullptr);
        plat::regCloseKey(key);
    }
    // A marker that is compared but never followed. Starting from null could not tell an untouched
    // output from one that was cleared.
    plat::RegKey* missing = reinterpret_cast<plat::RegKey*>(0x1);
    EXPECT_FALSE(plat::regOpenKey(u"SOFTWARE\\Other", &missing));
    EXPECT_EQ(missing, reinterpret_cast<plat::RegKey*>(0x1));  // left as it was
}

TEST_F(RegistryTest, MalformedKeyPathsAreRefused) {
    // One leading backslash is allowed, but an empty name is not, be it in the middle, at the end
    // or after a second leading backslash. A line break, a zero unit and half a surrogate pair are
    // refused as well. The explicit length 3 is needed because a view made from the bare literal
    // would end at the zero.
    for (std::u16string_view path : {std::u16string_view(u"SOFTWARE\\\\Brellix"), std::u16string_view(u"SOFTWARE\\"),
                                     std::u16string_view(u"\\\\x"), std::u16string_view(u"a\nb"),
                                     std::u16string_view(u"a\0b", 3), std::u16string_view(u"\xD800x", 2)}) {
        plat::RegKey* key = nullptr;
        EXPECT_FALSE(plat::regCreateKey(path, &key));
        EXPECT_EQ(key, nullptr);
    }
}

TEST_F(RegistryTest, ValuesAreTypedAndSizeLimited) {
    plat::RegKey* key = create(u"SOFTWARE\\Test");
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(plat::regSetString(key, u"Text", std::u16string(259, u'x')));
    ASSERT_TRUE(plat::regSetDword(key, u"Number", 7));

    // 99 and "kept" are values no stored entry has, so they show that a failed query leaves its
    // output alone, whether the type is wrong or the name is missing.
    std::uint32_t number = 99;
    std::u16string text = u"kept";
    EXPECT_FALSE(plat::regQueryDword(key, u"Text", number));
    EXPECT_FALSE(plat::regQueryString(key, u"Number", text, 520));
    EXPECT_FALSE(plat::regQueryDword(key, u"Missing", number));
    EXPECT_EQ(number, 99u);
    EXPECT_EQ(text, u"kept");

    EXPECT_TRUE(plat::regQueryString(key, u"text", text, 520));  // 259 units and the zero: 520 bytes
    EXPECT_EQ(text.size(), 259u);
    // One unit more than fits: 260 units and the zero take 522 bytes, over the limit of 520. The
    // query then fails as a whole and does not hand out a shortened text.
    ASSERT_TRUE(plat::regSetString(key, u"Text", std::u16string(260, u'y')));
    text = u"kept";
    EXPECT_FALSE(plat::regQueryString(key, u"Text", text, 520));
    EXPECT_EQ(text, u"kept");

    // A value changes type when set as the other type.
    ASSERT_TRUE(plat::regSetDword(key, u"TEXT", 1));
    // The set call spelled the name TEXT and this query spells it Text. Both reach the same entry,
    // which now holds a number in place of the 260 units.
    EXPECT_TRUE(plat::regQueryDword(key, u"Text", number));
    EXPECT_EQ(number, 1u);

    // The second delete uses another spelling and fails because the entry is already gone, so the
    // result tells whether something was removed.
    EXPECT_TRUE(plat::regDeleteValue(key, u"number"));
    EXPECT_FALSE(plat::regDeleteValue(key, u"Number"));
    EXPECT_FALSE(plat::regQueryDword(key, u"Number", number));
    plat::regCloseKey(key);
}

TEST_F(RegistryTest, NullKeysAndOutputsFailQuietly) {
    std::uint32_t number = 0;
    std::u16string text;
    EXPECT_FALSE(plat::regCreateKey(u"SOFTWARE", nullptr));
    EXPECT_FALSE(plat::regQueryDword(nullptr, u"Lang", number));
    EXPECT_FALSE(plat::regQueryString(nullptr, u"Lang", text, 520));
    EXPECT_FALSE(plat::regSetDword(nullptr, u"Lang", 1));
    EXPECT_FALSE(plat::regSetString(nullptr, u"Lang", u"x"));
    EXPECT_FALSE(plat::regDeleteValue(nullptr, u"Lang"));
    // Closing null has to be harmless, since other tests close the result of open() or create()
    // without checking it.
    plat::regCloseKey(nullptr);
}

TEST_F(RegistryTest, ADamagedFileGivesWhatCanStillBeRead) {
    // Written before the test's first registry call, so the open() below is the first to meet
    // these lines.
    writeText(file(),
              "; hand-edited and then damaged\r\n"
              "[SOFTWARE\\Brellix\\Quorble]\r\n"
              "\"Lang\"=dword:0000040C\r\n"
              "\"Broken\"=dword:12\r\n"
              "garbage without quotes\n"
              "\"Unclosed\"=\"abc\n"
              "\"Escape\"=\"a\\qb\"\n"
              "\x01\x02\xFF\xFE binary junk\n"
              "[\n"
              "\"Orphan\"=dword:00000001\n"
              "[SOFTWARE\\\\Bad]\n"
              "\"AlsoOrphan\"=dword:00000001\n"
              "[\\SOFTWARE\\Apps\\Brellix Quorble]\n"
              "\"InstallDir\"=\"\\\\Storage Card\\\\Quorble\"\n"
              "\"Cut\"=\"\\\\Progr");

    plat::RegKey* settings = open(u"SOFTWARE\\Brellix\\Quorble");
    ASSERT_NE(settings, nullptr);
    std::uint32_t number = 0;
    EXPECT_TRUE(plat::regQueryDword(settings, u"Lang", number));
    EXPECT_EQ(number, 0x040Cu);
    std::u16string text;
    // Broken has two hex digits where eight are needed, Unclosed lacks its last quote and Escape
    // holds an unknown escape. Orphan and AlsoOrphan follow headers that are themselves malformed,
    // and must not fall to the last good key above them. Asking for both types shows that no entry
    // was stored at all.
    for (const auto* name : {u"Broken", u"Unclosed", u"Escape", u"Orphan", u"AlsoOrphan"}) {
        EXPECT_FALSE(plat::regQueryDword(settings, name, number));
        EXPECT_FALSE(plat::regQueryString(settings, name, text, 520));
    }
    plat::regCloseKey(settings);

    // The header in the file starts with a backslash and this path does not; both lead to the same
    // key.
    plat::RegKey* installer = open(u"SOFTWARE\\Apps\\Brellix Quorble");
    ASSERT_NE(installer, nullptr);
    EXPECT_TRUE(plat::regQueryString(installer, u"InstallDir", text, 520));
    EXPECT_EQ(text, u"\\Storage Card\\Quorble");
    // The file ends inside this text, and the part that is there must not pass for the value.
    EXPECT_FALSE(plat::regQueryString(installer, u"Cut", text, 520));

    // The next change writes a clean file that keeps what was read.
    EXPECT_TRUE(plat::regSetDword(installer, u"Fixed", 1));
    plat::regCloseKey(installer);
    const std::string cleaned = readText(file());
    EXPECT_EQ(cleaned.find("garbage"), std::string::npos);
    // Lang belongs to a different key from the one just changed, so this shows that a change
    // writes out the whole registry, not only the key in hand.
    EXPECT_NE(cleaned.find("\"Lang\"=dword:0000040C"), std::string::npos);
}

TEST_F(RegistryTest, AFileCutAtAnyLengthNeverBreaksTheRegistry) {
    {
        plat::RegKey* key = create(u"SOFTWARE\\Brellix\\Quorble");
        plat::regSetDword(key, u"Lang", 0x0411);
        // Characters of several bytes, quotes and a line break give the cuts below places where a
        // character or an escape is split.
        plat::regSetString(key, u"Name", u"日本語 \"quoted\"\n");
        plat::regCloseKey(key);
    }
    const std::string full = readText(file());
    // Runs from the empty file up to and including the complete one.
    for (std::size_t length = 0; length <= full.size(); ++length) {
        writeText(file(), full.substr(0, length));
        // Without this the registry would go on answering from what it has in memory, and the
        // shortened file would never be read.
        restart();
        plat::RegKey* key = open(u"SOFTWARE\\Brellix\\Quorble");
        std::uint32_t lang = 0;
        std::u16string name;
        // A value is either there whole or not at all.
        if (key != nullptr && plat::regQueryDword(key, u"Lang", lang)) {
            // A cut one digit early leaves dword:0000041, which must count as no value and not as
            // 0x41.
            EXPECT_EQ(lang, 0x0411u);
        }
        if (key != nullptr && plat::regQueryString(key, u"Name", name, 520)) {
            EXPECT_EQ(name, u"日本語 \"quoted\"\n");
        }
        // The key is null when the cut removed its header or part of it.
        plat::regCloseKey(key);
    }
}

TEST_F(RegistryTest, AFailedWriteChangesNothing) {
    plat::RegKey* key = create(u"SOFTWARE\\Test");
    ASSERT_NE(key, nullptr);
    ASSERT_TRUE(plat::regSetDword(key, u"Value", 1));
    // A folder where the registry file belongs makes every write fail.
    std::filesystem::remove(file());
    // The old file had to go first, as a folder cannot be created where a file still stands.
    std::filesystem::create_directory(file());
    EXPECT_FALSE(plat::regSetDword(key, u"Value", 2));
    std::uint32_t value = 0;
    // The file can no longer be read, so this 1 comes from memory: the failed call must not leave
    // its 2 there.
    EXPECT_TRUE(plat::regQueryDword(key, u"Value", value));
    EXPECT_EQ(value, 1u);
    // The folder made above carries the one name allowed here, so a leftover under any other name
    // fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(root() / "Windows")) {
        EXPECT_EQ(entry.path().filename(), "registry.reg") << "no temporary left behind";
    }
    plat::regCloseKey(key);
}

TEST_F(RegistryTest, LinksNeverCarryTheRegistryOutOfTheRoot) {
    testing_support::TempFolder elsewhere;
    const auto& outside = elsewhere.path();
    writeText(outside / "victim", "untouched");
    // A link where a temporary file might go, and then the whole folder a link to elsewhere.
    std::filesystem::create_directories(root() / "Windows");
    // Writing through this link would overwrite the victim file outside the root.
    std::filesystem::create_symlink(outside / "victim", root() / "Windows" / "registry.reg.tmp");
    plat::RegKey* key = create(u"SOFTWARE\\Test");
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(plat::regSetDword(key, u"Value", 1));
    EXPECT_EQ(readText(outside / "victim"), "untouched");
    // The link must not stop the write either: the value has to reach the real file.
    EXPECT_NE(readText(file()).find("Value"), std::string::npos);
    plat::regCloseKey(key);

    // Removes the link itself and not the file it points to, so the victim is still there for the
    // second half.
    std::filesystem::remove_all(root() / "Windows");
    std::filesystem::create_directory_symlink(outside, root() / "Windows");
    restart();
    key = create(u"SOFTWARE\\Elsewhere");
    // With its folder leading out of the root the registry cannot be stored, and creating a key
    // has to fail openly.
    EXPECT_EQ(key, nullptr);
    plat::regCloseKey(key);
    EXPECT_FALSE(std::filesystem::exists(outside / "registry.reg"));
    // Listing the whole folder also catches a temporary written there under a name the test does
    // not know.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(outside)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"victim"});
}

TEST_F(RegistryTest, AFifoInPlaceOfTheFileIsAnEmptyRegistry) {
    std::filesystem::create_directories(root() / "Windows");
    // A plain blocking open of a fifo waits until someone opens it for writing. Nobody does here,
    // so such an open would hang the test and not fail it.
    ASSERT_EQ(::mkfifo(file().c_str(), 0644), 0);
    plat::RegKey* key = reinterpret_cast<plat::RegKey*>(0x1);
    EXPECT_FALSE(plat::regOpenKey(u"SOFTWARE", &key));  // read without waiting for a writer
}

TEST_F(RegistryTest, EachDeviceRootHasItsOwnRegistry) {
    plat::RegKey* key = create(u"SOFTWARE\\Test");
    plat::regCloseKey(key);
    testing_support::TempFolder other;
    plat::setDeviceRoot(other.path());
    plat::RegKey* missing = nullptr;
    EXPECT_FALSE(plat::regOpenKey(u"SOFTWARE\\Test", &missing));
    // Going back has to happen before the other folder is removed at the end of the test, and it
    // makes the key's file the current one again.
    plat::setDeviceRoot(root());
    key = open(u"SOFTWARE\\Test");
    EXPECT_NE(key, nullptr);
    plat::regCloseKey(key);
}

// Builds a name that is unique for each thread and value: thread 2 and value 5 give TcF. The two
// letters keep their own places, so names stay distinct even though case is ignored. Both numbers
// must stay below 26 to remain letters.
std::u16string valueName(int thread, int value) {
    std::u16string name(3, u'T');
    name[1] = char16_t(u'a' + thread);
    name[2] = char16_t(u'A' + value);
    return name;
}

TEST_F(RegistryTest, ThreadsMayChangeValuesAtOnce) {
    constexpr int Threads = 4, Values = 8;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([t] {
            plat::RegKey* key = nullptr;
            // Every thread opens its own handle, and creating a key that another thread has
            // already made must succeed. A thread that gives up here is noticed later, when its
            // values are missing.
            if (!plat::regCreateKey(u"SOFTWARE\\Threads", &key)) return;
            for (int v = 0; v < Values; ++v) {
                const std::u16string name = valueName(t, v);
                // The number names its writer, so thread 3 and value 7 store 307 and a mix-up
                // between threads shows.
                plat::regSetDword(key, name, std::uint32_t(t * 100 + v));
            }
            plat::regCloseKey(key);
        });
    }
    for (auto& t : threads) t.join();
    // All threads are joined by now. Reading from the file catches a change that reached memory
    // but was lost when another thread wrote the file.
    restart();
    plat::RegKey* key = open(u"SOFTWARE\\Threads");
    ASSERT_NE(key, nullptr);
    for (int t = 0; t < Threads; ++t) {
        for (int v = 0; v < Values; ++v) {
            const std::u16string name = valueName(t, v);
            std::uint32_t value = 0;
            EXPECT_TRUE(plat::regQueryDword(key, name, value));
            EXPECT_EQ(value, std::uint32_t(t * 100 + v));
        }
    }
    plat::regCloseKey(key);
}

}  // namespace
