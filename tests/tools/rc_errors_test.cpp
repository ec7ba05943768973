// Every script error names the file and line and makes quorble-rc exit with 1.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>

#include "rc_cli.h"
#include "rc_files.h"
#include "temp_folder.h"

namespace {

using testing_support::TempFolder;
using testing_support::writeBytes;
using testing_support::writeText;

// Checks that a faulty script is refused with exit code 1, a message that starts with the script
// path and line, and no output file. Each ErrorCase holds one small script, the line to be named,
// counted from 1, and a piece of the message. The parameterised test writes the script into a
// folder with good and out-of-reach media files, compiles it, then lists it and expects the same
// error text. Two plain tests cover a script that cannot be read and a valid one whose entries
// span lines.
struct ErrorCase {
    const char* name;
    const char* script;
    int line;
    const char* message;
};

const ErrorCase Cases[] = {
    {"unknown keyword", "IMAGE 1 \"ok.gif\"\nPICTURE 2 \"ok.gif\"\n", 2, "unknown keyword 'PICTURE'"},
    {"keyword in a block", "MENU 1 {\n  ITEM \"a\" 1\n  CHECKBOX \"b\" 2\n}\n", 3, "unknown keyword 'CHECKBOX'"},
    {"bad number", "BITMAP 12x \"ok.bmp\"\n", 1, "bad number '12x'"},
    {"bad hex number", "RCDATA 5 {\n  words 0xZZ\n}\n", 2, "bad number '0xZZ'"},
    {"unterminated string", "STRINGTABLE {\n  1 \"abc\n}\n", 2, "unterminated string"},
    {"unterminated at the end", "STRINGTABLE {\n  1 \"abc", 2, "unterminated string"},
    {"unknown escape", "STRINGTABLE {\n  1 \"a\\tb\"\n}\n", 2, "unknown escape '\\t'"},
    {"missing file", "\n\nWAVE 3 \"sounds/none.wav\"\n", 3, "missing file 'sounds/none.wav'"},
    {"parent folder", "IMAGE 1 \"../outside.gif\"\n", 1, "leaves the script's folder"},
    {"parent inside a path", "IMAGE 1 \"images/../../outside.gif\"\n", 1, "leaves the script's folder"},
    {"absolute path", "IMAGE 1 \"/etc/hostname\"\n", 1, "leaves the script's folder"},
    {"link out of the folder", "IMAGE 1 \"link/outside.gif\"\n", 1, "leaves the script's folder"},
    {"duplicate id", "BITMAP 5 \"ok.bmp\"\nIMAGE 5 \"ok.gif\"\nBITMAP 5 \"ok.bmp\"\n", 3,
     "duplicate BITMAP id 5 (first at line 1)"},
    {"duplicate string across tables", "STRINGTABLE {\n  9 \"a\"\n}\nSTRINGTABLE {\n  9 \"b\"\n}\n", 5,
     "duplicate string id 9 (first at line 2)"},
    {"id zero", "IMAGE 0 \"ok.gif\"\n", 1, "id 0 out of range (1 to 65535)"},
    {"id too large", "DIALOG 65536 {\n}\n", 1, "id 65536 out of range (1 to 65535)"},
    {"string id too large", "STRINGTABLE {\n  70000 \"x\"\n}\n", 2, "id 70000 out of range"},
    {"word out of range", "RCDATA 5 {\n  words 65536\n}\n", 2, "word 65536 out of range"},
    {"byte out of range", "RCDATA 5 {\n  bytes 1 2\n  bytes 256\n}\n", 3, "byte 256 out of range"},
    {"missing brace", "MENU 1 {\n  ITEM \"a\" 1\n", 2, "missing '}' for the block opened at line 1"},
    {"no brace", "MENU 1\nITEM \"a\" 1\n", 2, "expected '{' after MENU 1"},
    {"end of script", "IMAGE 4", 1, "unexpected end of script"},
    {"item without command", "MENU 1 {\n  ITEM \"a\"\n}\n", 2, "expected: ITEM \"text\" command"},
    {"bad key", "ACCELERATORS 1 {\n  ctrl+F1 8\n}\n", 2, "bad key 'ctrl+F1'"},
    {"bad modifier", "ACCELERATORS 1 {\n  meta+Q 8\n}\n", 2, "bad key 'meta+Q'"},
    {"dialog without size", "DIALOG 7 {\n  caption \"x\"\n}\n", 1, "DIALOG 7 has no size"},
    {"control kind", "DIALOG 7 {\n  size 10 10\n  CONTROL SLIDER 1 0 0 5 5 \"\"\n}\n", 3,
     "unknown control kind 'SLIDER'"},
    {"control arguments", "DIALOG 7 {\n  size 10 10\n  CONTROL EDIT 1 0 0 5 \"\"\n}\n", 3, "expected: CONTROL"},
    {"picture name", "DIALOG 7 {\n  size 10 10\n  CONTROL PICTURE 1 0 0 5 5 \"180\"\n}\n", 3, "\"#id\""},
    {"dialog wider than the bound", "DIALOG 7 {\n  size 1025 10\n}\n", 2, "width 1025 out of range (0 to 1024)"},
    {"font size beyond the bound", "DIALOG 7 {\n  size 10 10\n  font \"Tahoma\" 97\n}\n", 3,
     "font size 97 out of range (1 to 96)"},
    {"control far off the dialog", "DIALOG 7 {\n  size 10 10\n  CONTROL EDIT 1 -1025 0 5 5 \"\"\n}\n", 3,
     "x -1025 out of range (-1024 to 1024)"},
    {"not a gif", "IMAGE 1 \"ok.bmp\"\n", 1, "is not a GIF or JPEG file"},
    {"not a bmp", "BITMAP 1 \"ok.gif\"\n", 1, "not a BMP file"},
    {"not a wave", "WAVE 1 \"ok.gif\"\n", 1, "is not a RIFF WAVE file"},
    {"not an icon", "ICON 1 \"ok.gif\"\n", 1, "is not an icon file"},
    {"string where a keyword belongs", "\"IMAGE\" 1 \"ok.gif\"\n", 1, "expected a resource keyword"},
    {"name not defined", "STRINGTABLE {\n  1 \"Quorble ${VERSION}\"\n}\n", 2, "'VERSION' is not defined"},
    {"bad name", "STRINGTABLE {\n  1 \"Quorble ${1.0}\"\n}\n", 2, "bad name '${1.0}'"},
    {"empty name", "STRINGTABLE {\n  1 \"${}\"\n}\n", 2, "bad name '${}'"},
    {"name not closed", "STRINGTABLE {\n  1 \"${VERSION\"\n  2 \"}\"\n}\n", 2, "'${' without its closing '}'"},
    {"bad utf-8", "STRINGTABLE {\n  1 \"\xC3\x28\"\n}\n", 2, "not valid UTF-8"},
    {"menu too deep",
     "MENU 1 {\nPOPUP \"1\" {\nPOPUP \"2\" {\nPOPUP \"3\" {\nPOPUP \"4\" {\nPOPUP \"5\" {\nPOPUP \"6\" {\nPOPUP \"7\" {\n"
     "POPUP \"8\" {\n}\n}\n}\n}\n}\n}\n}\n}\n}\n",
     9, "menu nested too deeply"},
};

// The fixture adds no state; it binds the test to its ErrorCase parameter, and each table row runs
// as a test of its own.
class RcErrorTest : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RcErrorTest, NamesFileAndLineAndFails) {
    const ErrorCase& c = GetParam();
    TempFolder folder;
    const auto scripts = folder.path() / "res";
    // The good files let cases that name them get past the file lookup, so the fault under test is
    // the one reported. They also serve as files of the wrong type, as in WAVE 1 "ok.gif".
    writeBytes(scripts / "ok.gif", rc_test::gifBytes());
    writeBytes(scripts / "ok.bmp", rc_test::smallBmp());
    // This file and the next one exist, so the cases that point to them must be refused for the
    // place and not because a file is missing.
    writeBytes(folder.path() / "outside" / "outside.gif", rc_test::gifBytes());
    writeBytes(folder.path() / "outside.gif", rc_test::gifBytes());
    // The path link/outside.gif has no '..' in it; that it ends outside res shows only when the
    // link is resolved.
    std::filesystem::create_directory_symlink(folder.path() / "outside", scripts / "link");
    const auto script = scripts / "test.qrc";
    writeText(script, c.script);

    std::ostringstream out, err;
    EXPECT_EQ(rc::runCommandLine({script.string(), "-o", (folder.path() / "out.bin").string()}, out, err), 1);
    const std::string prefix = script.string() + ":" + std::to_string(c.line) + ": ";
    // The message has to start with the prefix, for the first case the script path and ":2: "; a
    // match further on would not count.
    EXPECT_EQ(err.str().rfind(prefix, 0), 0u) << err.str();
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    // A refused script must leave no output, not even a partial file that a later build step could
    // pick up.
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "out.bin"));

    // Listing the script reports the same error.
    std::ostringstream listOut, listErr;
    EXPECT_EQ(rc::runCommandLine({"--list", script.string()}, listOut, listErr), 1);
    EXPECT_EQ(listErr.str(), err.str());
}

// GoogleTest accepts letters, digits and underscores in these names and needs them unique. Other
// characters become '_', so "bad utf-8" runs as bad_utf_8, and two names that differ only in
// punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Scripts, RcErrorTest, ::testing::ValuesIn(Cases), [](const auto& param) {
    std::string name = param.param.name;
    for (auto& ch : name) {
        // isalnum is undefined for negative values other than EOF, which a plain char can hold,
        // hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name;
});

TEST(RcScript, MissingScriptIsAnError) {
    std::ostringstream out, err;
    EXPECT_EQ(rc::runCommandLine({"/nonexistent/quorble.qrc", "-o", "/nonexistent/x.bin"}, out, err), 1);
    // No line was read, so the message has the path but no line number.
    EXPECT_NE(err.str().find("/nonexistent/quorble.qrc: cannot read the script"), std::string::npos);
}

// Keyword, id and opening brace may stand on separate lines, and a closing brace may follow an
// entry on the same line.
TEST(RcScript, BracesAndEntriesMaySpanLinesAtTopLevel) {
    TempFolder folder;
    writeText(folder.path() / "s.qrc", "STRINGTABLE\n{ 5 \"five\" }\nACCELERATORS\n 3\n{\n ctrl+1 9 }\n");
    std::ostringstream out, err;
    ASSERT_EQ(rc::runCommandLine({"--list", (folder.path() / "s.qrc").string()}, out, err), 0) << err.str();
    // "five" is 4 UTF-16 units, 8 bytes. One key takes 10 bytes here and two take 16 in the full
    // script, so the second key adds 6.
    EXPECT_EQ(out.str(), "STRING 5 8 -\nACCELERATORS 3 10 -\n");
}

}  // namespace
