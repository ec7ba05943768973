// The installer on a device root: what an installation puts in place, what a repeated one leaves alone, how the
// player's files reach the game's folder, what a removal takes and keeps, and the setup hooks around both.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/data/root_lock.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "temp_folder.h"
#include "tools/install/installer.h"

namespace fs = std::filesystem;
using testing_support::readText;
using testing_support::writeText;

namespace {

constexpr std::u16string_view InstallerKey = u"\\SOFTWARE\\Apps\\Brellix Quorble";
// Both paths are relative on purpose: joined to a root with '/', an absolute path would replace
// the root and point at the host's own folders.
const fs::path Game = fs::path("Program Files") / "Quorble";
const fs::path Record = fs::path("Windows") / "AppMgr" / "Brellix Quorble.files";

// Every entry under a folder: a file's content and change time, or the kind of entry.
std::map<std::string, std::string> snapshot(const fs::path& root) {
    std::map<std::string, std::string> entries;
    // A root that does not exist gives an empty map; the iterator would throw on it.
    if (!fs::exists(root)) return entries;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        // lstat describes the entry itself, so a dangling link is no problem here.
        struct stat st {};
        ::lstat(it->path().c_str(), &st);
        // The time, down to nanoseconds, shows up a file that was rewritten with the same content,
        // which comparing contents alone would miss.
        const std::string changed = " @" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        // Links are tested first because is_directory follows them and would report a link to a
        // folder as a folder.
        if (it->is_symlink()) {
            entries[name] = "link";
            it.disable_recursion_pending();
        } else if (it->is_directory()) {
            // Folders carry no time, so a file made and deleted again between two snapshots leaves
            // no difference.
            entries[name] = "folder";
        } else {
            entries[name] = readText(it->path()) + changed;
        }
    }
    return entries;
}

// GoogleTest builds a new fixture for each test, so each one starts with an empty device, its own
// packs and its own hook log. The tests drive the installer through install() and remove(), then
// check the result on disk and through the registry functions.
class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        packs = source.path() / "packs";
        writeText(packs / "mui.0407.dll", "German pack");
        writeText(packs / "mui.040C.dll", "French pack");
        writeText(packs / "readme.txt", "not a pack");
        sources = {packs, QUORBLE_SETUP_LIBRARY};
        // The log lies outside the device root, so lines written by the hooks cannot show up as a
        // difference between two snapshots.
        log = source.path() / "hooks.log";
        ::setenv("QUORBLE_FAKE_SETUP_LOG", log.c_str(), 1);
        ::unsetenv("QUORBLE_FAKE_SETUP_ANSWERS");
    }
    // The device root and the environment belong to the process and outlive the fixture, so they
    // are cleared before the temporary folders go and the next test starts.
    void TearDown() override {
        plat::setDeviceRoot({});
        ::unsetenv("QUORBLE_ROOT");
    }

    const fs::path& root() const { return device.path(); }
    void put(const fs::path& name, const std::string& content) { writeText(root() / name, content); }
    // symlink_status does not follow links, so a dangling link counts as present, where a plain
    // exists() would deny it.
    bool has(const fs::path& name) const { return fs::exists(fs::symlink_status(root() / name)); }
    // Gives nullopt both when the key is missing and when the key lacks the value; keyExists()
    // tells the two apart. The device root is set first because the registry functions take no
    // root of their own.
    std::optional<std::u16string> installDir() {
        plat::setDeviceRoot(root());
        plat::RegKey* key = nullptr;
        if (!plat::regOpenKey(InstallerKey, &key)) return std::nullopt;
        std::u16string value;
        const bool read = plat::regQueryString(key, u"InstallDir", value, 520);
        plat::regCloseKey(key);
        return read ? std::optional(value) : std::nullopt;
    }
    bool keyExists() {
        plat::setDeviceRoot(root());
        plat::RegKey* key = nullptr;
        if (!plat::regOpenKey(InstallerKey, &key)) return false;
        plat::regCloseKey(key);
        return true;
    }
    // Deletes the value but leaves the key, the packs and the record in place, which gives an
    // installation that no longer says where its folder is.
    void forgetInstallDir() {
        plat::setDeviceRoot(root());
        plat::RegKey* key = nullptr;
        ASSERT_TRUE(plat::regOpenKey(InstallerKey, &key));
        ASSERT_TRUE(plat::regDeleteValue(key, u"InstallDir"));
        plat::regCloseKey(key);
    }
    // A failed ASSERT leaves only this helper, not the calling test, which goes on with its next
    // line. The message, and with it errors.front(), is evaluated only on failure.
    void install() {
        const auto outcome = installer::installGame(root(), sources);
        ASSERT_TRUE(outcome.ok()) << outcome.errors.front();
    }
    installer::Outcome remove(const fs::path& setup = QUORBLE_SETUP_LIBRARY) { return installer::removeGame(root(), setup); }
    std::vector<std::string> hookLog() {
        std::vector<std::string> lines;
        std::string text = readText(log);
        for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
            end = text.find('\n', start);
            lines.push_back(text.substr(start, end - start));
        }
        return lines;
    }

    testing_support::TempFolder device, source;
    fs::path packs, log;
    installer::Sources sources;
};

TEST_F(InstallerTest, InstallingPutsThePacksInTheGamesFolderAndRecordsIt) {
    install();
    EXPECT_EQ(readText(root() / Game / "mui.0407.dll"), "German pack");
    EXPECT_EQ(readText(root() / Game / "mui.040C.dll"), "French pack");
    // The readme lies beside the packs in the source folder, so this shows that the installer
    // chooses by name and does not copy the whole folder.
    EXPECT_FALSE(has(Game / "readme.txt"));
    EXPECT_EQ(installDir(), std::u16string(u"\\Program Files\\Quorble"));
    // The record holds bare file names, one to a line and each ended by a newline, in sorted
    // order.
    EXPECT_EQ(readText(root() / Record), "mui.0407.dll\nmui.040C.dll\n");
}

// Both cases add a mui.0410.dll that must not arrive. The link is passed over without an error,
// while the oversized file makes the outcome fail; either way the good pack beside it is installed
// and is the only one recorded.
TEST_F(InstallerTest, OnlyPacksThatAreThemselvesInTheFolderAndArriveAreInstalledAndRecorded) {
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing and get both
        // paths as arguments.
        void (*arrange)(const fs::path& packs, const fs::path& outside);
        bool ok;
    };
    const Case cases[] = {
        {"a link to a file outside the packs folder",
         [](const fs::path& folder, const fs::path& outside) {
             writeText(outside, "someone's secret");
             fs::create_symlink(outside, folder / "mui.0410.dll");
         },
         true},
        {"a pack that cannot be installed (larger than any pack)",
         [](const fs::path& folder, const fs::path&) {
             writeText(folder / "mui.0410.dll", "");
             // 64 << 20 is 67,108,864, so the file is one byte longer than 64 MiB.
             fs::resize_file(folder / "mui.0410.dll", (64u << 20) + 1);  // sparse: costs no disk
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own root and packs, so nothing installed by the first can satisfy
        // the second.
        testing_support::TempFolder fresh;
        const fs::path freshPacks = fresh.path() / "packs";
        writeText(freshPacks / "mui.0407.dll", "German pack");
        c.arrange(freshPacks, fresh.path() / "outside.txt");
        const auto outcome = installer::installGame(fresh.path() / "root", {freshPacks, QUORBLE_SETUP_LIBRARY});
        EXPECT_EQ(outcome.ok(), c.ok);
        EXPECT_EQ(readText(fresh.path() / "root" / Game / "mui.0407.dll"), "German pack");
        // Checked without following links, so that a copied link would be noticed even if its
        // target were gone.
        EXPECT_FALSE(fs::exists(fs::symlink_status(fresh.path() / "root" / Game / "mui.0410.dll")));
        EXPECT_EQ(readText(fresh.path() / "root" / Record), "mui.0407.dll\n") << "only what was installed";
        // Lets go of this case's root before its temporary folder is deleted at the end of the
        // iteration.
        plat::setDeviceRoot({});
    }
}

TEST_F(InstallerTest, InstallingWhileACopyRunsWithoutAnInstallationIsRefused) {
    put("scores.dat", "the running copy's scores");
    // The running copy holds the root's lock.
    plat::RootLock running;
    std::string error;
    ASSERT_EQ(running.tryTake(root(), error), plat::RootLock::State::Held) << error;
    // Taken after the lock, so that anything the lock itself leaves in the root is in both
    // snapshots.
    const auto before = snapshot(root());
    const auto outcome = installer::installGame(root(), sources);
    ASSERT_FALSE(outcome.ok());
    EXPECT_NE(outcome.errors.front().find("end it first"), std::string::npos) << outcome.errors.front();
    EXPECT_EQ(snapshot(root()), before);
    // Once it has ended the installation goes ahead; and with the folder recorded, a running copy keeps its files
    // there, so a repair while it runs is no harm.
    running.release();
    // With the lock free, this run records the folder and moves scores.dat into it. The run after
    // it meets the lock again but must succeed, because the folder is recorded by then.
    install();
    ASSERT_EQ(running.tryTake(root(), error), plat::RootLock::State::Held) << error;
    install();
    EXPECT_EQ(readText(root() / Game / "scores.dat"), "the running copy's scores");
}

TEST_F(InstallerTest, InstallingWithoutPacksStillMakesTheFolderAndTheRecord) {
    // This folder is never created; the installer has to treat that as having no packs, not as an
    // error.
    sources.packs = source.path() / "none";
    install();
    EXPECT_TRUE(fs::is_directory(root() / Game));
    EXPECT_TRUE(installDir().has_value());
}

TEST_F(InstallerTest, AnotherRunChangesNothingAndRepairsWhatIsDamaged) {
    install();
    // Written after the first run, so the second one meets a player's file that it did not
    // install.
    put(Game / "scores.dat", "player scores");
    const auto installed = snapshot(root());
    install();
    // Equality covers the change times too: files that are already right must not even be
    // rewritten.
    EXPECT_EQ(snapshot(root()), installed);

    // Three kinds of damage at once: a missing pack, a pack with wrong content and a lost
    // InstallDir value. One run has to mend them all.
    fs::remove(root() / Game / "mui.0407.dll");
    put(Game / "mui.040C.dll", "damaged");
    forgetInstallDir();
    install();
    EXPECT_EQ(readText(root() / Game / "mui.0407.dll"), "German pack");
    EXPECT_EQ(readText(root() / Game / "mui.040C.dll"), "French pack");
    // Losing the value makes this a first recording again, yet scores already in the folder must
    // survive it.
    EXPECT_EQ(readText(root() / Game / "scores.dat"), "player scores");
    EXPECT_TRUE(installDir().has_value());
}

// Files move only in the run that records the folder, and only scores.dat and save.dat. A file the
// folder already has wins: with "root" at the root and "folder" in the folder, both copies stay
// where they are, while save.dat still moves.
TEST_F(InstallerTest, ThePlayersFilesMoveIntoTheFolderWhenItIsFirstRecorded) {
    struct Case {
        const char* what;
        bool installedBefore;                      // the folder recorded by an earlier run
        std::map<std::string, std::string> root;   // files at the device root before the run
        std::map<std::string, std::string> game;   // files in the game's folder before the run
        std::map<std::string, std::string> after;  // in the game's folder after it
        // Names that must still be at the root after the run; any other name checked must be gone
        // from there, which tells a move from a copy.
        std::set<std::string> leftAtRoot;
    };
    const Case cases[] = {
        {"scores only", false, {{"scores.dat", "root scores"}}, {}, {{"scores.dat", "root scores"}}, {}},
        {"scores and a saved game", false, {{"scores.dat", "S"}, {"save.dat", "G"}}, {},
         {{"scores.dat", "S"}, {"save.dat", "G"}}, {}},
        {"the folder has its own scores", false, {{"scores.dat", "root"}, {"save.dat", "G"}},
         {{"scores.dat", "folder"}}, {{"scores.dat", "folder"}, {"save.dat", "G"}}, {"scores.dat"}},
        {"already recorded", true, {{"scores.dat", "root"}}, {}, {}, {"scores.dat"}},
        {"other files stay", false, {{"other.dat", "x"}}, {}, {}, {"other.dat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one root, so everything in it is cleared, including the registry and the
        // record of the case before; the root itself stays.
        for (const auto& entry : fs::directory_iterator(root())) fs::remove_all(entry.path());
        // Runs before the player's files are put down, so the folder is recorded while there is
        // nothing to move.
        if (c.installedBefore) install();
        for (const auto& [name, content] : c.root) put(name, content);
        for (const auto& [name, content] : c.game) put(Game / name, content);
        install();
        std::map<std::string, std::string> after;
        for (const char* name : {"scores.dat", "save.dat", "other.dat"}) {
            if (has(Game / name)) after[name] = readText(root() / Game / name);
            EXPECT_EQ(has(name), c.leftAtRoot.count(name) == 1) << name;
            // A file left behind must also keep its content, which matters when the folder has one
            // of the same name.
            if (has(name) && c.root.count(name)) {
                EXPECT_EQ(readText(root() / name), c.root.at(name)) << name;
            }
        }
        // Comparing whole maps also catches a file that should not have arrived, such as
        // other.dat.
        EXPECT_EQ(after, c.after);
    }
}

// Removal clears the files lying directly in the game's folder, even one the game did not make
// (foreign.dat). It does not go into sub-folders, above the folder or to the device root.
TEST_F(InstallerTest, RemovalTakesTheGamesFilesAndLeavesEverythingElse) {
    install();
    put(Game / "scores.dat", "scores");
    put(Game / "save.dat", "saved game");
    put(Game / "foreign.dat", "someone else's");
    // This file also keeps the game's folder from becoming empty, so the folder has to outlast the
    // removal.
    put(Game / "sub" / "deep.dat", "in a sub-folder");
    put("scores.dat", "at the root");
    put(fs::path("Program Files") / "other.dat", "beside the game");
    ASSERT_TRUE(remove().ok());
    for (const char* gone : {"scores.dat", "save.dat", "foreign.dat", "mui.0407.dll", "mui.040C.dll"}) {
        EXPECT_FALSE(has(Game / gone)) << gone;
    }
    EXPECT_EQ(readText(root() / Game / "sub" / "deep.dat"), "in a sub-folder");
    EXPECT_EQ(readText(root() / "scores.dat"), "at the root");
    EXPECT_EQ(readText(root() / "Program Files" / "other.dat"), "beside the game");
    EXPECT_FALSE(keyExists());
    EXPECT_FALSE(has(Record));
}

// Only the packs were in the folder, so it is empty once they are gone and is taken too; its
// parent stays although it is empty as well.
TEST_F(InstallerTest, RemovalWhenTheGameNeverRanLeavesNoFolder) {
    install();
    ASSERT_TRUE(remove().ok());
    EXPECT_FALSE(has(Game));
    EXPECT_TRUE(has("Program Files"));
    EXPECT_FALSE(keyExists());
}

// Packs are still removed when InstallDir is lost, but data files are not: without the recorded
// folder, neither the scores in the usual place nor the saved game at the root may be touched.
TEST_F(InstallerTest, RemovalWithoutTheRecordedFolderDeletesNoDataFile) {
    install();
    put(Game / "scores.dat", "scores");
    put("save.dat", "at the root");
    forgetInstallDir();
    ASSERT_TRUE(remove().ok());
    EXPECT_EQ(readText(root() / Game / "scores.dat"), "scores");
    EXPECT_EQ(readText(root() / "save.dat"), "at the root");
    EXPECT_FALSE(has(Game / "mui.0407.dll"));
    EXPECT_FALSE(keyExists());
}

TEST_F(InstallerTest, AFileThatCannotBeRemovedIsReportedAndTheRestStillGoes) {
    install();
    fs::remove(root() / Game / "mui.0407.dll");
    // Makes the removal of this one pack fail, while the other remains an ordinary file that can
    // go.
    fs::create_directory(root() / Game / "mui.0407.dll");  // a folder where the pack was
    const auto outcome = remove();
    ASSERT_EQ(outcome.errors.size(), 1u);
    EXPECT_NE(outcome.errors.front().find("mui.0407.dll"), std::string::npos);
    EXPECT_FALSE(has(Game / "mui.040C.dll"));
    EXPECT_FALSE(keyExists());
    // The record shrinks to the names still in place, so a later removal knows what is left to do.
    EXPECT_EQ(readText(root() / Record), "mui.0407.dll\n");

    fs::remove(root() / Game / "mui.0407.dll");
    // The key went in the first attempt, so this run has only the shortened record to go by and
    // must not answer that nothing is installed.
    EXPECT_TRUE(remove().ok());
    EXPECT_FALSE(has(Record));
    EXPECT_FALSE(has(Game));
}

// Each refusal must give exactly one error line and leave the root as it was, change times
// included.
TEST_F(InstallerTest, WhatCannotBeDoneIsRefusedAndChangesNothing) {
    writeText(source.path() / "not-a-library.so", "text");
    struct Case {
        const char* what;
        // Needed for the last case: without an installation, that removal could be refused for a
        // different reason than its missing library.
        bool installFirst;
        bool removing;
        fs::path setup;
        std::string error;  // a part of the one error line
    };
    const Case cases[] = {
        {"removing what is not installed", false, true, QUORBLE_SETUP_LIBRARY, "not installed"},
        {"a setup library that is missing", false, false, source.path() / "missing.so", "cannot load"},
        {"a file that is no library", false, false, source.path() / "not-a-library.so", "cannot load"},
        {"a library without the hooks", false, false, QUORBLE_NO_HOOKS_LIBRARY, "has no Install_Init"},
        {"a setup library by a bare name", false, false, "libquorble-setup.so", "full path"},
        {"removing with a missing setup library", true, true, source.path() / "missing.so", "cannot load"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(root())) fs::remove_all(entry.path());
        if (c.installFirst) install();
        const auto before = snapshot(root());
        // Only the call under test gets the case's library. It is put back straight after, because
        // install() in a later case uses the same sources.
        sources.setupLibrary = c.setup;
        const auto outcome = c.removing ? remove(c.setup) : installer::installGame(root(), sources);
        sources.setupLibrary = QUORBLE_SETUP_LIBRARY;
        ASSERT_EQ(outcome.errors.size(), 1u);
        EXPECT_NE(outcome.errors.front().find(c.error), std::string::npos) << outcome.errors.front();
        EXPECT_EQ(snapshot(root()), before);
    }
}

// The key is written by hand, as if the game had been installed on a storage card. The installer
// must name that folder in its error, make no folder of its own and leave the scores at the root.
TEST_F(InstallerTest, AnotherRecordedFolderIsNotTakenOver) {
    plat::setDeviceRoot(root());
    plat::RegKey* key = nullptr;
    ASSERT_TRUE(plat::regCreateKey(InstallerKey, &key));
    ASSERT_TRUE(plat::regSetString(key, u"InstallDir", u"\\Storage Card\\Quorble"));
    plat::regCloseKey(key);
    put("scores.dat", "scores");
    const auto outcome = installer::installGame(root(), sources);
    ASSERT_FALSE(outcome.ok());
    EXPECT_NE(outcome.errors.front().find("\\Storage Card\\Quorble"), std::string::npos);
    EXPECT_FALSE(has(Game));
    EXPECT_TRUE(has("scores.dat"));
}

TEST_F(InstallerTest, AGameFolderLinkedOutOfTheDeviceIsRefused) {
    testing_support::TempFolder outside;
    // The whole parent folder is a link, so a path that looks to be inside the root would lead
    // outside it; nothing may be written through the link.
    fs::create_symlink(outside.path(), root() / "Program Files");
    const auto outcome = installer::installGame(root(), sources);
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

// The state logged with each call proves the order of the steps. Install_Init comes before
// anything is copied or recorded (pack=0 recorded=0) and Install_Exit after both. Uninstall_Init
// still sees everything, and Uninstall_Exit sees neither pack nor record.
TEST_F(InstallerTest, TheHooksRunAroundTheirStepsWithWhatTheInstallerKnows) {
    sources.setupLibrary = QUORBLE_FAKE_SETUP_LIBRARY;
    install();
    // The second run differs only in the second flag of Install_Init, which goes from 0 to 1 once
    // the game is installed.
    install();
    ASSERT_TRUE(remove(QUORBLE_FAKE_SETUP_LIBRARY).ok());
    const std::vector<std::string> expected = {
        "Install_Init 1 0 \\Program Files\\Quorble pack=0 recorded=0",
        "Install_Exit \\Program Files\\Quorble 0 0 0 0 0 pack=1 recorded=1",
        "Install_Init 1 1 \\Program Files\\Quorble pack=1 recorded=1",
        "Install_Exit \\Program Files\\Quorble 0 0 0 0 0 pack=1 recorded=1",
        "Uninstall_Init \\Program Files\\Quorble pack=1 recorded=1",
        "Uninstall_Exit - pack=0 recorded=0",
    };
    // Comparing the whole list also rules out extra calls, which works because each test's log
    // starts empty.
    EXPECT_EQ(hookLog(), expected);
}

TEST_F(InstallerTest, AHookThatCancelsLeavesTheDeviceAsItWas) {
    sources.setupLibrary = QUORBLE_FAKE_SETUP_LIBRARY;
    ::setenv("QUORBLE_FAKE_SETUP_ANSWERS", "Install_Init=1", 1);
    // The hook answers 1 before the first step, so neither the folder nor the key may exist
    // afterwards.
    EXPECT_FALSE(installer::installGame(root(), sources).ok());
    EXPECT_FALSE(has(Game));
    EXPECT_FALSE(keyExists());

    ::setenv("QUORBLE_FAKE_SETUP_ANSWERS", "Uninstall_Init=1", 1);
    // The new answers replace the old ones and no longer name Install_Init, so this installation
    // goes through and leaves something to remove.
    install();
    const auto installed = snapshot(root());
    EXPECT_FALSE(remove(QUORBLE_FAKE_SETUP_LIBRARY).ok());
    // A cancelled removal must leave the packs, the record and the registry untouched, down to
    // their change times.
    EXPECT_EQ(snapshot(root()), installed);
}

}  // namespace
