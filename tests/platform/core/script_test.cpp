// The script driver: parsing, errors naming the line, running a script, and deterministic headless runs.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "core_test_support.h"
#include "platform/core/script.h"
#include "platform/core/test_device.h"
#include "platform/device.h"
#include "platform/system.h"
#include "platform/window.h"
#include "process_support.h"

using namespace plat;
using core::ScriptCommand;
using core_test::quoted;

namespace {

// Tests the script driver from its parser up to whole program runs. The parsing tests hand text
// and key names straight to the parser. The run tests give script lines to a test device whose
// program, closingProgram, records its window's messages in a list shared through core_test, which
// the tests read after the run. The headless tests start the demo program as a process of its own
// in temporary folders and compare exit codes, output and written files.
TEST(ScriptParsing, ReadsEveryCommand) {
    core::Script script;
    std::string error;
    const std::string text =
        "# a comment\n\n  tap 10 20\r\ndown -5 300\nmove 7 8\nup 7 8\nkey hello world \npress ctrl+q\nWAIT 100\n"
        "shot out/a b.png\ndump d.json\nquit";
    ASSERT_TRUE(core::parseScript(text, "s.txt", script, error)) << error;
    ASSERT_EQ(script.commands.size(), 10u);
    const auto& c = script.commands;
    EXPECT_EQ(c[0].kind, ScriptCommand::Kind::Tap);
    EXPECT_EQ(c[0].line, 3);
    EXPECT_EQ(c[0].point, (Point{10, 20}));
    EXPECT_EQ(c[1].kind, ScriptCommand::Kind::Down);
    EXPECT_EQ(c[1].point, (Point{-5, 300}));
    EXPECT_EQ(c[2].kind, ScriptCommand::Kind::Move);
    EXPECT_EQ(c[3].kind, ScriptCommand::Kind::Up);
    EXPECT_EQ(c[4].kind, ScriptCommand::Kind::Key);
    // The blank at the end of the line is kept, as it is part of the typed text.
    EXPECT_EQ(c[4].typed, u"hello world ");
    EXPECT_EQ(c[5].kind, ScriptCommand::Kind::Press);
    // A letter's key code is its capital, whatever case the script uses, and with ctrl held no
    // character is typed.
    EXPECT_EQ(c[5].keyCode, std::uint32_t('Q'));
    EXPECT_TRUE(c[5].modifiers.ctrl);
    EXPECT_EQ(c[5].keyChar, 0);
    EXPECT_EQ(c[6].kind, ScriptCommand::Kind::Wait);
    EXPECT_EQ(c[6].ms, 100u);
    EXPECT_EQ(c[7].kind, ScriptCommand::Kind::Shot);
    // The path is the whole rest of the line, so a blank inside it needs no quotes.
    EXPECT_EQ(c[7].path, "out/a b.png");
    EXPECT_EQ(c[8].kind, ScriptCommand::Kind::Dump);
    EXPECT_EQ(c[8].path, "d.json");
    EXPECT_EQ(c[9].kind, ScriptCommand::Kind::Quit);
    EXPECT_EQ(c[9].line, 12);
}

TEST(ScriptParsing, ABadLineIsNamedByItsNumberAndText) {
    // The rows cover unknown commands, missing and surplus arguments, and numbers that are
    // negative, fractional or too large: 99999999999 is beyond 32 bits.
    const char* bad[] = {
        "jump 1 2", "tap 10",    "tap 10 20 30", "tap x 20", "down 40000 1", "wait",       "wait -5",
        "wait 1.5", "wait 99999999999", "press", "press Hyper", "press ctrl+", "key", "shot", "dump", "quit now",
    };
    for (const char* line : bad) {
        core::Script script;
        std::string error;
        const std::string text = std::string("# header\nwait 1\n") + line + "\nquit\n";
        EXPECT_FALSE(core::parseScript(text, "s.txt", script, error)) << line;
        // Searching backwards from position 0 can match only at the start, which makes this a test
        // for a prefix.
        EXPECT_EQ(error.rfind("s.txt:3: ", 0), 0u) << error;
        EXPECT_NE(error.find(std::string("'") + line + "'"), std::string::npos) << error;
    }
}

TEST(ScriptParsing, KeyNames) {
    struct Case {
        const char* name;
        std::uint32_t code;
        char16_t typed;
        bool ctrl, shift, alt;
    };
    // Names match in either case, as escape and f10 show. Shift changes the typed character
    // (shift+a gives A), while ctrl or alt suppress it, even together with shift: Ctrl+Shift+7
    // types nothing.
    const Case cases[] = {
        {"Return", KeyReturn, u'\r', false, false, false}, {"escape", KeyEscape, 0x1B, false, false, false},
        {"BackSpace", KeyBack, 0x08, false, false, false},  {"Tab", KeyTab, u'\t', false, false, false},
        {"Space", KeySpace, u' ', false, false, false},     {"Left", KeyLeft, 0, false, false, false},
        {"Right", KeyRight, 0, false, false, false},        {"Home", KeyHome, 0, false, false, false},
        {"End", KeyEnd, 0, false, false, false},            {"F11", KeyF11, 0, false, false, false},
        {"F1", KeyF1, 0, false, false, false},              {"f10", KeyF10, 0, false, false, false},
        {"Alt", KeyAlt, 0, false, false, false},            {"shift+Left", KeyLeft, 0, false, true, false},
        {"a", 'A', u'a', false, false, false},              {"shift+a", 'A', u'A', false, true, false},
        {"ctrl+q", 'Q', 0, true, false, false},             {"Ctrl+Shift+7", '7', 0, true, true, false},
        {"alt+x", 'X', 0, false, false, true},
    };
    for (const Case& c : cases) {
        std::uint32_t code = 0;
        // Starts at 1, so a row that expects 0 passes only if the parser wrote the value.
        char16_t typed = 1;
        core::KeyModifiers mods;
        ASSERT_TRUE(core::parseKeyName(c.name, code, typed, mods)) << c.name;
        EXPECT_EQ(code, c.code) << c.name;
        EXPECT_EQ(typed, c.typed) << c.name;
        EXPECT_EQ(mods.ctrl, c.ctrl) << c.name;
        EXPECT_EQ(mods.shift, c.shift) << c.name;
        EXPECT_EQ(mods.alt, c.alt) << c.name;
    }
    std::uint32_t code = 0;
    char16_t typed = 0;
    core::KeyModifiers mods;
    // These are a missing key, with and without a modifier, a function key past F11, two letters
    // at once, an empty modifier and a punctuation mark.
    for (const char* name : {"", "ctrl+", "F12", "ab", "+q", "!"}) EXPECT_FALSE(core::parseKeyName(name, code, typed, mods)) << name;
}

// ---- Running scripts inside a test device -----------------------------------------------------------

LResult closingProc(Window* w, std::uint32_t message, WParam wParam, LParam lParam) {
    // Each message is stored with its device time before it is handled, so the close message is
    // recorded too.
    core_test::received().push_back(core_test::Received{w, message, wParam, lParam, deviceMs(), {}});
    if (message == MsgClose) {
        // The 5 travels as the wParam of the message that ends the loop; closingProgram returns it
        // and device.run passes it on. Seeing 5 in a test thus proves that the program ended
        // through its own close handling.
        postQuitMessage(5);
        return 0;
    }
    return defWindowProc(w, message, wParam, lParam);
}

// Clears the shared record first, since it outlives each run so that the test can read it
// afterwards. The loop ends when getMessage returns false, and m then holds the quit message with
// the exit code.
int closingProgram() {
    core_test::received().clear();
    registerClass(WindowClass{u"Closing", 0, closingProc, nullptr, 0, true});
    createWindow(u"Closing", u"Closing", StyleVisible, 0, 26, 240, 294, nullptr, nullptr);
    Message m;
    while (getMessage(m)) {
        translateMessage(m);
        dispatchMessage(m);
    }
    return int(m.wParam);
}

TEST(ScriptRun, FeedsInputInDeviceTimeAndQuitClosesTheProgram) {
    core_test::TempFolder folder;
    const auto shot = (folder.path() / "shot.png").string();
    test::TestDevice device;
    // Only the waits take device time: the tap comes at 100 ms and the close at 100 + 50 = 150 ms.
    // The tap after quit must never arrive, which the single button-down below confirms.
    const int code = device.run(closingProgram, {"wait 100", "tap 10 40", "key hi", "wait 50", "shot " + shot, "quit",
                                                 "tap 1 1"});
    EXPECT_EQ(code, 5);
    EXPECT_EQ(device.scriptError(), "");
    EXPECT_TRUE(std::filesystem::exists(shot));
    std::vector<std::uint32_t> messages;
    // Creation, activation and painting messages come from the window's own life, not from the
    // script, so they are left out of the comparison.
    for (const auto& r : core_test::received())
        if (r.message != MsgCreate && r.message != MsgActivate && r.message != MsgPaint) messages.push_back(r.message);
    // The tap gives a button down and up; each of the two letters of "hi" gives a key down, a
    // character and a key up.
    const std::vector<std::uint32_t> expected = {MsgLButtonDown, MsgLButtonUp, MsgKeyDown, MsgChar, MsgKeyUp,
                                                 MsgKeyDown,     MsgChar,      MsgKeyUp,   MsgClose};
    EXPECT_EQ(messages, expected);
    const auto downs = core_test::receivedOf(MsgLButtonDown);
    ASSERT_EQ(downs.size(), 1u);
    EXPECT_EQ(downs[0].ms, 100u);
    // Scripts use screen coordinates and messages those of the window: its top is at 26, so y = 40
    // arrives as 40 - 26 = 14.
    EXPECT_EQ(unpackPoint(downs[0].lParam), (Point{10, 14}));
    EXPECT_EQ(core_test::receivedOf(MsgClose)[0].ms, 150u);
}

TEST(ScriptRun, AFailedCommandStopsTheRunAndClosesTheProgram) {
    test::TestDevice device;
    // The dumper is registered process-wide, so one left by an earlier program would let the dump
    // succeed.
    setStateDumper(nullptr);
    const int code = device.run(closingProgram, {"wait 10", "dump state.json", "tap 5 50"});
    // The program itself still returns 5 through its close handling; the failed script replaces
    // that with 2.
    EXPECT_EQ(code, 2);
    EXPECT_EQ(device.scriptError(), "test script:2: the program registered no state dumper: 'dump state.json'");
    EXPECT_TRUE(core_test::receivedOf(MsgLButtonDown).empty());
    EXPECT_EQ(core_test::receivedOf(MsgClose).size(), 1u);
}

TEST(ScriptRun, ABadLineStopsTheRunBeforeTheProgramStarts) {
    test::TestDevice device;
    bool started = false;
    // The whole script is parsed before anything runs, so even the good first line has no effect
    // and the program is never called.
    EXPECT_EQ(device.run([&started] { started = true; return 0; }, {"wait 10", "fly away"}), 2);
    EXPECT_FALSE(started);
    EXPECT_EQ(device.scriptError(), "test script:2: unknown command: 'fly away'");
}

// ---- Headless runs of the demo program ----------------------------------------------------------------

constexpr const char* DemoScript =
    "# the demo's square moves on a 50 ms timer; a worker draws once a frame\n"
    "wait 500\n"
    "tap 100 150\n"
    "wait 300\n"
    "key hello\n"
    "shot one.png\n"
    "down 50 100\n"
    "move 60 120\n"
    "move 70 140\n"
    "up 70 140\n"
    "wait 1000\n"
    "shot two.png\n"
    "dump state.json\n"
    "quit\n";

// Changing into the folder first makes relative paths in the script, such as one.png, land there,
// and the root lies in the same folder. The extra text is pasted in unquoted so that it can carry
// several options; a caller has to quote words with blanks itself.
core_test::CommandResult runDemo(const std::filesystem::path& folder, const std::string& extra) {
    return core_test::runShell("cd " + quoted(folder.string()) + " && " + quoted(core_test::demoProgram()) +
                               " --headless --fast --root " + quoted((folder / "root").string()) + " " + extra);
}

TEST(HeadlessRun, TheSameScriptAndClockGiveTheSameScreensAndState) {
    // Each run gets a folder of its own, so the second cannot pick up files that the first one
    // left.
    core_test::TempFolder a, b;
    for (const auto* f : {&a, &b}) core_test::writeText(f->path() / "script.txt", DemoScript);
    const std::string options = "--clock 133485408000000000 --script script.txt";
    const auto runA = runDemo(a.path(), options);
    const auto runB = runDemo(b.path(), options);
    ASSERT_EQ(runA.exitCode, 0) << runA.output;
    ASSERT_EQ(runB.exitCode, 0) << runB.output;
    for (const char* file : {"one.png", "two.png", "state.json"}) {
        const std::string first = core_test::readText(a.path() / file);
        EXPECT_FALSE(first.empty()) << file;
        EXPECT_EQ(first, core_test::readText(b.path() / file)) << file;
    }
    // The two screens of one run must differ, or the equality above could hold for a picture that
    // never changes.
    EXPECT_NE(core_test::readText(a.path() / "one.png"), core_test::readText(a.path() / "two.png"));
    const std::string state = core_test::readText(a.path() / "state.json");
    // The script has one tap command, and its down, move, move, up sequence is counted as the
    // second.
    EXPECT_NE(state.find("\"taps\":2"), std::string::npos) << state;
    EXPECT_NE(state.find("\"moves\":2"), std::string::npos) << state;
    EXPECT_NE(state.find("\"typed\":\"hello\""), std::string::npos) << state;
    // The waits add up to 500 + 300 + 1000 = 1800 ms, and the other commands take no device time.
    // In file time that is 1800 * 10000 = 18000000 units on top of the given clock, the value
    // expected below.
    EXPECT_NE(state.find("\"ms\":1800,"), std::string::npos) << state;
    EXPECT_NE(state.find("\"fileTime\":133485408018000000}"), std::string::npos) << state;
    EXPECT_NE(state.find("\"ticks\":10,"), std::string::npos) << state;
}

TEST(HeadlessRun, AnErrorInTheScriptNamesItsLineAndFailsTheRun) {
    core_test::TempFolder folder;
    core_test::writeText(folder.path() / "script.txt", "wait 10\ntap ten 20\n");
    const auto bad = runDemo(folder.path(), "--script script.txt");
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_NE(bad.output.find("script.txt:2: tap needs two whole-number screen coordinates X Y: 'tap ten 20'"),
              std::string::npos)
        << bad.output;
    // This script parses, so its error arises only while it runs: the screenshot's folder does not
    // exist and is not created for it.
    core_test::writeText(folder.path() / "script.txt", "wait 10\nshot no/such/folder/a.png\nwait 10\n");
    const auto failing = runDemo(folder.path(), "--script script.txt");
    EXPECT_EQ(failing.exitCode, 2);
    EXPECT_NE(failing.output.find("script.txt:2: cannot write the screenshot"), std::string::npos) << failing.output;
    // Anything but a regular file is refused at once, not run as an empty script that then waits 600 s.
    std::filesystem::create_directories(folder.path() / "a folder");
    // Opening a fifo for reading blocks until a writer comes, and none does here, so the kind of
    // file has to be checked before it is opened.
    ASSERT_EQ(::mkfifo((folder.path() / "fifo").c_str(), 0644), 0);
    // The folder's name brings its own quotes, because runDemo does not add them to the extra
    // text.
    for (const char* name : {"nowhere.txt", "'a folder'", "/dev/null", "fifo"}) {
        const auto unreadable = runDemo(folder.path(), std::string("--script ") + name);
        EXPECT_EQ(unreadable.exitCode, 2) << name;
        EXPECT_NE(unreadable.output.find("cannot read the script"), std::string::npos) << unreadable.output;
    }
}

}  // namespace
