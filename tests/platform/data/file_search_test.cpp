// File search: patterns with `*` and `?` in one folder, names without their folder, in sorted order.
#include <gtest/gtest.h>

#include "device_root_fixture.h"

namespace {

using testing_support::writeText;

// Fills a fresh device root with files of mixed case and runs searches over them through find,
// which gathers every name one search yields. The other tests call the search functions directly
// to check failed searches and files deleted between two steps.
class FileSearchTest : public DeviceRootTest {
protected:
    void SetUp() override {
        // The base sets the device root, so it must run before the files are laid out.
        DeviceRootTest::SetUp();
        const auto quorble = root() / "Program Files" / "Quorble";
        for (const char* name : {"mui.0407.dll", "MUI.040C.DLL", "mui.41d.dll", "mui.dll", "mui.0407.dll.bak",
                                 "other.dll", "scores.dat", "save.dat"}) {
            writeText(quorble / name, "x");
        }
        writeText(root() / "root.dat", "x");
    }

    std::vector<std::u16string> find(std::u16string_view pattern) {
        std::vector<std::u16string> names;
        plat::FindData data;
        plat::FindHandle* handle = plat::findFirstFile(pattern, data);
        if (handle == nullptr) return names;
        // findFirstFile has already filled data with the first match, so it is stored before the
        // next one is asked for.
        do {
            names.push_back(data.name);
        } while (plat::findNextFile(handle, data));
        // A search that has ended stays ended when asked again.
        EXPECT_FALSE(plat::findNextFile(handle, data));
        plat::findClose(handle);
        return names;
    }
};

TEST_F(FileSearchTest, MatchesPatternsWithoutRegardToCase) {
    using Names = std::vector<std::u16string>;
    // Matching ignores case but sorting does not: "M" comes before "m". "mui.dll" lacks the second
    // dot, and the ".bak" file goes on past the pattern's end.
    EXPECT_EQ(find(u"\\Program Files\\Quorble\\mui.*.dll"), (Names{u"MUI.040C.DLL", u"mui.0407.dll", u"mui.41d.dll"}));
    EXPECT_EQ(find(u"\\program files\\quorble\\MUI.04??.DLL"), (Names{u"MUI.040C.DLL", u"mui.0407.dll"}));
    EXPECT_EQ(find(u"\\Program Files\\Quorble\\*.dat"), (Names{u"save.dat", u"scores.dat"}));
    EXPECT_EQ(find(u"\\Program Files\\Quorble\\scores.dat"), (Names{u"scores.dat"}));
    EXPECT_EQ(find(u"\\*.dat"), (Names{u"root.dat"}));
    EXPECT_EQ(find(u"*.dat"), (Names{u"root.dat"}));
}

TEST_F(FileSearchTest, NothingFoundGivesNoHandle) {
    // In turn: no match, a missing folder, no file name, a path leaving the root, and a wildcard
    // in a folder's name, which is not expanded.
    for (std::u16string_view pattern : {u"\\Program Files\\Quorble\\*.wav", u"\\Missing\\*.dat",
                                        u"\\Program Files\\Quorble\\", u"\\..\\*", u"\\Program Files\\*\\mui.*.dll"}) {
        plat::FindData data;
        data.name = u"untouched";
        EXPECT_EQ(plat::findFirstFile(pattern, data), nullptr) << std::string(pattern.begin(), pattern.end());
        EXPECT_EQ(data.name, u"untouched");
    }
    plat::FindData data;
    EXPECT_FALSE(plat::findNextFile(nullptr, data));
    plat::findClose(nullptr);
}

TEST_F(FileSearchTest, FilesDeletedDuringASearchDoNotDisturbIt) {
    plat::FindData data;
    plat::FindHandle* handle = plat::findFirstFile(u"\\Program Files\\Quorble\\*.dat", data);
    ASSERT_NE(handle, nullptr);
    // The search does not keep the found file open, or this delete would be refused. Names come
    // without their folder, so it is put back in front.
    EXPECT_TRUE(plat::deleteFile(u"\\Program Files\\Quorble\\" + data.name));
    ASSERT_TRUE(plat::findNextFile(handle, data));
    EXPECT_EQ(data.name, u"scores.dat");
    EXPECT_TRUE(plat::deleteFile(u"\\Program Files\\Quorble\\" + data.name));
    EXPECT_FALSE(plat::findNextFile(handle, data));
    plat::findClose(handle);
}

}  // namespace
