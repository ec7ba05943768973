// The host options of the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device.h"

using plat::DeviceOptions;

namespace {

// Runs the command-line parser over accepted, informational and refused argument lists. parse()
// turns a list into a C-style argv, calls the parser once and returns its verdict, the exit flag,
// the error text and the filled options in one fresh value, so no case sees the state of another.
// Accepted lists are checked option by option, refused ones by a piece of their error text. The
// help text is fetched directly, without parsing.
struct Parsed {
    bool ok = false;
    bool exitNow = false;
    std::string error;
    DeviceOptions options;
};

// Takes the list by value, because the parser wants writable char pointers and these point into
// the strings held here.
Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quorble");
    std::vector<char*> argv;
    // The pointers are collected only after the program name is inserted, since the insert moves
    // the strings. No null pointer follows the last one, so the parser has to go by the count.
    for (auto& a : args) argv.push_back(a.data());
    Parsed p;
    p.ok = plat::parseDeviceOptions(int(argv.size()), argv.data(), p.options, p.exitNow, p.error);
    return p;
}

TEST(Options, AcceptedCommandLines) {
    const Parsed none = parse({});
    EXPECT_TRUE(none.ok);
    EXPECT_FALSE(none.options.headless);
    EXPECT_EQ(none.options.scale, 0);
    EXPECT_FALSE(none.options.startFileTime.has_value());

    // Values come in both spellings, as the next argument (--scale 3) and after an equals sign
    // (--script=s.txt). --fast is accepted here because --headless is given too.
    const Parsed all = parse({"--headless", "--fast", "--scale", "3", "--root", "/tmp/r", "--script=s.txt", "--clock",
                              "133485408000000000", "--fullscreen"});
    ASSERT_TRUE(all.ok) << all.error;
    EXPECT_TRUE(all.options.headless);
    EXPECT_TRUE(all.options.fast);
    EXPECT_TRUE(all.options.fullscreen);
    EXPECT_EQ(all.options.scale, 3);
    EXPECT_EQ(all.options.root, "/tmp/r");
    EXPECT_EQ(all.options.scriptPath, "s.txt");
    EXPECT_EQ(all.options.startFileTime, 133485408000000000ULL);
    EXPECT_FALSE(all.exitNow);

    // Zero is a real start time, not a missing one: the optional holds 0 here and is empty without
    // the option.
    const Parsed zeroClock = parse({"--clock=0"});
    ASSERT_TRUE(zeroClock.ok);
    EXPECT_EQ(zeroClock.options.startFileTime, 0u);
}

TEST(Options, HelpAndVersionAreAskedForAndEnd) {
    struct Case {
        std::vector<std::string> args;
        plat::InfoRequest info;
    };
    const Case cases[] = {
        {{"-h"}, plat::InfoRequest::Help},
        {{"--scale", "2", "--help"}, plat::InfoRequest::Help},
        {{"--help-all"}, plat::InfoRequest::HelpAll},
        {{"--headless", "--version", "--bogus"}, plat::InfoRequest::Version},  // ends before the bad option
    };
    for (const Case& c : cases) {
        // Capturing brackets the parse alone, so whatever lands in the buffer came from the
        // parser.
        testing::internal::CaptureStdout();
        const Parsed p = parse(c.args);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << c.args[0];  // the program prints, not the parser
        EXPECT_TRUE(p.ok) << c.args[0] << ": " << p.error;
        EXPECT_TRUE(p.exitNow) << c.args[0];
        EXPECT_EQ(p.options.info, c.info) << c.args[0];
    }
    EXPECT_EQ(parse({}).options.info, plat::InfoRequest::None);
}

TEST(Options, HelpShowsPlayersTheirOptionsAndTheTestingOnesOnlyInFull) {
    const std::string player = plat::deviceOptionsHelp(false);
    const std::string all = plat::deviceOptionsHelp(true);
    for (const char* option : {"--scale", "--fullscreen", "--root", "-h, --help", "--help-all", "--version"}) {
        EXPECT_NE(player.find(option), std::string::npos) << option;
        EXPECT_NE(all.find(option), std::string::npos) << option;
    }
    // The search is for substrings, so the short help must not even mention these options in the
    // description of another one.
    for (const char* option : {"--headless", "--script", "--clock", "--fast"}) {
        EXPECT_EQ(player.find(option), std::string::npos) << option;
        EXPECT_NE(all.find(option), std::string::npos) << option;
    }
}

TEST(Options, RefusedCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    // 0 and 17 lie just outside the range 1 to 16. Of the two long clock values, the first is
    // beyond 64 bits (at most 18446744073709551615), while the second fits in 64 bits and so has
    // to be refused by a limit of the option itself.
    const Case cases[] = {
        {{"--scale"}, "--scale needs a value"},
        {{"--scale", "0"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale", "17"}, "--scale needs a whole number from 1 to 16"},
        {{"--scale", "2x"}, "--scale needs a whole number"},
        {{"--scale=-2"}, "--scale needs a whole number"},
        {{"--clock", "soon"}, "--clock needs a file time"},
        {{"--clock", "-1"}, "--clock needs a file time"},
        {{"--clock", "99999999999999999999"}, "--clock needs a file time"},
        {{"--clock", "2650467744000000000"}, "--clock needs a file time"},
        {{"--root", ""}, "--root needs a non-empty value"},
        {{"--script"}, "--script needs a value"},
        {{"--fast"}, "--fast needs --headless"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--help-all=1"}, "--help-all takes no value"},
        {{"-help"}, "unknown option '-help'"},
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"game.sav"}, "unknown option 'game.sav'"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.args[0];
        EXPECT_FALSE(p.exitNow) << c.args[0];
        // Only a part of the message has to match, which lets some rows leave out the range at the
        // end.
        EXPECT_NE(p.error.find(c.says), std::string::npos) << c.args[0] << ": " << p.error;
    }
}

}  // namespace
