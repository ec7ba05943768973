// The setup library as the installer sees it: loaded by full path, its hooks found by name, and what the
// start of a removal deletes (the ".dat" files directly in the recorded folder) and never deletes.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/registry.h"
#include "platform/setup_hooks.h"
#include "temp_folder.h"

namespace fs = std::filesystem;

namespace {

// These tests load the setup library, resolve its four hooks and call them against a temporary
// folder used as the device root. put and record lay out files and the recorded installation
// folder. removalDeletes then takes a snapshot, runs the removal hook, takes a second snapshot and
// returns the names that vanished, failing if anything else changed. The root has to be set before
// record is called, because the key must land in the same device that the hook reads.
constexpr std::u16string_view InstallerKey = u"\\SOFTWARE\\Apps\\Brellix Quorble";
constexpr std::u16string_view GameFolder = u"\\Program Files\\Quorble";

// Every entry under the root but the registry's file, with a regular file's content or the kind of entry.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        // rfind with position 0 is a prefix test, so the Windows folder and everything below it
        // stay out of the map and cannot count as a change.
        if (name.rfind("Windows", 0) == 0) continue;
        // Links are tested first because is_directory follows them: a link to a folder would be
        // entered as a plain folder, and a dangling one would be read as a text file.
        if (it->is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(it->path()).string();
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            entries[name] = "folder";
        } else {
            entries[name] = testing_support::readText(it->path());
        }
    }
    return entries;
}

class SetupLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // RTLD_NOW resolves the library's symbols at load time, so one that is missing fails here
        // and not in the middle of a hook call.
        library = ::dlopen(QUORBLE_SETUP_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << ::dlerror();
        installInit = reinterpret_cast<InstallInitHook>(::dlsym(library, "Install_Init"));
        installExit = reinterpret_cast<InstallExitHook>(::dlsym(library, "Install_Exit"));
        uninstallInit = reinterpret_cast<UninstallInitHook>(::dlsym(library, "Uninstall_Init"));
        uninstallExit = reinterpret_cast<UninstallExitHook>(::dlsym(library, "Uninstall_Exit"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test calls a null
        // hook.
        ASSERT_TRUE(installInit && installExit && uninstallInit && uninstallExit);
        // The installer names its device before it loads the library; the test's own registry writes go there too.
        ::setenv("QUORBLE_ROOT", root().c_str(), 1);
        plat::setDeviceRoot(root());
    }
    void TearDown() override {
        plat::setDeviceRoot({});
        ::unsetenv("QUORBLE_ROOT");
        // TearDown also runs after a SetUp that stopped early, when the handle may still be null.
        if (library != nullptr) ::dlclose(library);
    }

    const fs::path& root() const { return folder.path(); }
    void put(const std::string& name, const std::string& content = "data") {
        testing_support::writeText(root() / name, content);
    }
    // Records the folder as the installer would; nothing for no value, with or without the key.
    void record(std::optional<std::u16string> installDir, bool withKey = true) {
        if (!withKey) return;
        plat::RegKey* key = nullptr;
        // A failed assertion leaves only this function; the calling test goes on with nothing
        // recorded.
        ASSERT_TRUE(plat::regCreateKey(InstallerKey, &key));
        if (installDir) {
            ASSERT_TRUE(plat::regSetString(key, u"InstallDir", *installDir));
        }
        plat::regCloseKey(key);
    }
    // Runs the removal hook and gives what it deleted.
    std::set<std::string> removalDeletes() {
        const auto before = snapshot(root());
        // GameFolder is a string_view, which promises no closing zero, so a string is built for
        // the hook's C-style argument.
        const std::u16string passed(GameFolder);
        EXPECT_EQ(uninstallInit(nullptr, passed.c_str()), SetupContinue);
        const auto after = snapshot(root());
        std::set<std::string> gone;
        for (const auto& [name, content] : before) {
            if (after.count(name) == 0) {
                gone.insert(name);
            } else {
                EXPECT_EQ(after.at(name), content) << name << " was changed";
            }
        }
        // Each earlier name is either still there or in gone, so the sizes add up unless something
        // new appeared. With PlayedDevice there are 12 files and 3 folders: 11 left and 4 gone
        // make 15.
        EXPECT_EQ(after.size() + gone.size(), before.size()) << "the removal hook made new entries";
        return gone;
    }

    testing_support::TempFolder folder;
    void* library = nullptr;
    InstallInitHook installInit = nullptr;
    InstallExitHook installExit = nullptr;
    UninstallInitHook uninstallInit = nullptr;
    UninstallExitHook uninstallExit = nullptr;
};

// Near misses surround the four files that must go: a name without the dot, a longer ending, a
// file one folder deeper, one a folder higher, and two in the root that would vanish if the root
// were taken for the game's folder.
const std::vector<std::string> PlayedDevice = {
    "Program Files/Quorble/scores.dat", "Program Files/Quorble/save.dat", "Program Files/Quorble/foreign.dat",
    "Program Files/Quorble/UPPER.DAT",  "Program Files/Quorble/mui.0407.dll", "Program Files/Quorble/notes.txt",
    "Program Files/Quorble/dat",        "Program Files/Quorble/save.dat.bak", "Program Files/Quorble/sub/deep.dat",
    "Program Files/other.dat",          "scores.dat",                         "save.dat",
};

TEST_F(SetupLibraryTest, RemovalDeletesTheDatFilesOfTheRecordedFolderOnly) {
    struct Case {
        const char* what;
        std::optional<std::u16string> installDir;
        bool key;
        std::set<std::string> deleted;
    };
    const std::set<std::string> dataFiles = {"Program Files/Quorble/scores.dat", "Program Files/Quorble/save.dat",
                                             "Program Files/Quorble/foreign.dat", "Program Files/Quorble/UPPER.DAT"};
    // Six of the eight cases expect nothing to go. In the last one, dropping the ".." would leave
    // the real game folder, and its four files would show up as deleted.
    const Case cases[] = {
        {"the recorded folder", std::u16string(GameFolder), true, dataFiles},
        {"the folder recorded in other letters", u"\\PROGRAM FILES\\quorble", true, dataFiles},
        {"no installer key", std::nullopt, false, {}},
        {"a key without the value", std::nullopt, true, {}},
        {"an empty value, which names the root", u"", true, {}},
        {"a folder too long to read", u"\\" + std::u16string(300, u'q'), true, {}},
        {"a folder that does not exist", u"\\Program Files\\Gone", true, {}},
        {"a folder outside the device", u"\\..\\Program Files\\Quorble", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the files and the registry of the case before are
        // cleared first. Otherwise "no installer key" would still find the folder recorded just
        // before it.
        fs::remove_all(root() / "Program Files");
        fs::remove_all(root() / "Windows");
        plat::setDeviceRoot(root());
        for (const auto& name : PlayedDevice) put(name);
        record(c.installDir, c.key);
        EXPECT_EQ(removalDeletes(), c.deleted);
    }
}

TEST_F(SetupLibraryTest, AValueOfAnotherTypeIsNoFolder) {
    for (const auto& name : PlayedDevice) put(name);
    plat::RegKey* key = nullptr;
    ASSERT_TRUE(plat::regCreateKey(InstallerKey, &key));
    // The value has the right name but holds a number, so the hook has to check the type as well
    // as the presence.
    ASSERT_TRUE(plat::regSetDword(key, u"InstallDir", 1));
    plat::regCloseKey(key);
    EXPECT_TRUE(removalDeletes().empty());
}

TEST_F(SetupLibraryTest, RemovalWhenTheGameNeverRanChangesNothing) {
    put("Program Files/Quorble/mui.0407.dll");
    // This file lies in the root, outside the recorded folder, and shows that the search does not
    // fall back to the root when the game's folder holds no data.
    put("scores.dat");
    record(std::u16string(GameFolder));
    EXPECT_TRUE(removalDeletes().empty());
}

// A folder name of `units` UTF-16 units ("\" included) made of components short enough for the host.
std::u16string longFolder(std::size_t units) {
    std::u16string folder;
    while (folder.size() < units) {
        const std::size_t left = units - folder.size();
        // The last component takes all that is left; an earlier one leaves at least two units,
        // enough for a "\" and one letter. For 245 units the components take 61, 61, 61, 60 and 2.
        const std::size_t part = left <= 61 ? left - 1 : std::min<std::size_t>(60, left - 3);
        folder += u'\\';
        folder += std::u16string(part, u'f');
    }
    return folder;
}

TEST_F(SetupLibraryTest, APathThatDoesNotFitIsSkippedNeverCutShort) {
    struct Case {
        std::size_t folderUnits;
        std::set<std::string> deleted;  // of "a.dat", "abcdefghijklmn.dat", "abcdefghijklm"
    };
    // 245 units: "\a.dat" fits and "\abcdefghijklmn.dat" does not, and cut at 259 units it would name
    // "abcdefghijklm". 255 units: not even the search pattern "\*.dat" fits.
    const Case cases[] = {{245, {"a.dat"}}, {255, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folderUnits);
        fs::remove_all(root() / "f");
        const std::u16string folderText = longFolder(c.folderUnits);
        ASSERT_EQ(folderText.size(), c.folderUnits);
        const fs::path host = plat::hostPath(folderText).value();
        for (const char* name : {"a.dat", "abcdefghijklmn.dat", "abcdefghijklm"}) put(fs::relative(host / name, root()));
        record(folderText);
        std::set<std::string> deleted;
        // Only the last component is compared, since the folder part is hundreds of letters long.
        for (const auto& name : removalDeletes()) deleted.insert(fs::path(name).filename().string());
        EXPECT_EQ(deleted, c.deleted);
    }
}

TEST_F(SetupLibraryTest, WhatCannotBeDeletedIsSkippedAndTheRestStillGoes) {
    const fs::path game = root() / "Program Files" / "Quorble";
    put("Program Files/Quorble/a.dat");
    fs::create_directories(game / "b.dat");                // a folder, not a file
    put("Program Files/Quorble/c?.dat");                   // a name the device cannot spell
    fs::create_symlink(game / "missing", game / "d.dat");  // a link to nothing
    put("Program Files/Quorble/e.dat");
    record(std::u16string(GameFolder));
    // a.dat and e.dat must both go, so a failure on one entry may not end the search. The
    // snapshots also prove that the folder, the odd name and the link are still there.
    EXPECT_EQ(removalDeletes(), (std::set<std::string>{"Program Files/Quorble/a.dat", "Program Files/Quorble/e.dat"}));
}

TEST_F(SetupLibraryTest, AFolderLinkedOutOfTheDeviceIsNotSearched) {
    testing_support::TempFolder outside;
    testing_support::writeText(outside.path() / "kept.dat", "host data");
    fs::create_directories(root() / "Program Files");
    fs::create_symlink(outside.path(), root() / "Program Files" / "Quorble");
    record(std::u16string(GameFolder));
    EXPECT_TRUE(removalDeletes().empty());
    // The snapshot records the link without entering it, so a loss behind the link would not show
    // in removalDeletes and is checked here directly.
    EXPECT_TRUE(fs::exists(outside.path() / "kept.dat"));
}

TEST_F(SetupLibraryTest, TheOtherHooksChangeNothingAndEveryHookLetsTheInstallerGoOn) {
    for (const auto& name : PlayedDevice) put(name);
    record(std::u16string(GameFolder));
    const auto before = snapshot(root());
    const std::u16string passed(GameFolder);
    EXPECT_EQ(installInit(nullptr, 1, 0, passed.c_str()), SetupContinue);
    // The flags are swapped and the folder is null this time, yet the answer must be the same.
    EXPECT_EQ(installInit(nullptr, 0, 1, nullptr), SetupContinue);
    EXPECT_EQ(installExit(nullptr, passed.c_str(), 1, 2, 3, 4, 5), SetupDone);
    EXPECT_EQ(uninstallExit(nullptr), SetupDone);
    EXPECT_EQ(snapshot(root()), before);
    // The folder the installer passes plays no part: the recorded one is cleaned.
    EXPECT_EQ(uninstallInit(nullptr, nullptr), SetupContinue);
    EXPECT_FALSE(fs::exists(root() / "Program Files" / "Quorble" / "scores.dat"));
}

}  // namespace
