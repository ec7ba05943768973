// The host options of the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/device.h"

using plat::DeviceOptions;

namespace {

struct Parsed {
    bool ok = false;
    bool exitNow = false;
    std::string error;
    DeviceOptions options;
};

Parsed parse(std::vector<std::string> args) {
    args.insert(args.begin(), "quorble");
    std::vector<char*> argv;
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

    const Parsed zeroClock = parse({"--clock=0"});
    ASSERT_TRUE(zeroClock.ok);
    EXPECT_EQ(zeroClock.options.startFileTime, 0u);
}

TEST(Options, HelpAndVersionPrintAndEnd) {
    testing::internal::CaptureStdout();
    const Parsed version = parse({"--headless", "--version", "--bogus"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "quorble 1.0.0\n");
    EXPECT_TRUE(version.ok);
    EXPECT_TRUE(version.exitNow);
    testing::internal::CaptureStdout();
    const Parsed help = parse({"--help"});
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(help.ok);
    EXPECT_TRUE(help.exitNow);
    for (const char* option : {"--scale", "--fullscreen", "--root", "--headless", "--script", "--clock", "--fast"})
        EXPECT_NE(text.find(option), std::string::npos) << option;
}

TEST(Options, RefusedCommandLinesSayWhy) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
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
        {{"--frobnicate"}, "unknown option '--frobnicate'"},
        {{"game.sav"}, "unknown option 'game.sav'"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.args);
        EXPECT_FALSE(p.ok) << c.args[0];
        EXPECT_FALSE(p.exitNow) << c.args[0];
        EXPECT_NE(p.error.find(c.says), std::string::npos) << c.args[0] << ": " << p.error;
    }
}

}  // namespace
