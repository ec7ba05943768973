// The resource compiler on a script with every kind of entry: what it writes, lists and depends on.
#include <gtest/gtest.h>

#include <sstream>

#include "platform/data/resource_format.h"
#include "rc_cli.h"
#include "rc_files.h"
#include "script_compiler.h"
#include "temp_folder.h"

namespace {

using plat::ResType;
using testing_support::TempFolder;
using testing_support::writeBytes;
using testing_support::writeText;

// Runs the resource compiler inside the test process on one large script and checks the listing,
// the binary container, the generated C++ and the error output. SetUp writes the script and its
// small source files into a temporary folder; run() then drives the command line with string
// streams, while compiled() calls the compiler directly and returns the container bytes.
// entryBytes() cuts one entry out of a container so that a test can compare or decode it. The raw
// string passes backslashes through untouched, so the escapes are left to the script compiler and
// not to C++.
constexpr const char* FullScript = R"(# every kind of entry
IMAGE  127 "images/gameover.gif"
BITMAP 131 "bitmaps/digits.bmp"
BITMAP 132 "bitmaps/gap.bmp"
ICON   108 "icons/quorble.ico"
WAVE   111 "sounds/tap.wav"

RCDATA 107 {
  words 107 3
  words -2 40001 4 0x18 40003 0 0
  bytes 1 0xFF -1
}
RCDATA 200 {
  file "raw/blob.bin"
}

STRINGTABLE {
  40003 "Game"
  40006 "Toggle \"sounds\" on/off\\now\nnext"
}
STRINGTABLE { 7 "Größe 日本" }

ACCELERATORS 106 {
  ctrl+Q 8
  shift+alt+z 0x10
}

MENU 107 {
  POPUP "Game" {
    ITEM "New Game" 40004
    SEPARATOR
    POPUP "Language" {
      ITEM "English" 3000
    }
    ITEM "Exit" 8
  }
}

DIALOG 176 {
  caption "Congratulations!"
  size 125 69
  font "System" 8
  style 0x80C80880
  CONTROL LTEXT     -1  7  7 111 17 "Please, enter your name"
  CONTROL EDIT     741  7 28 111 13 ""
  CONTROL DEFBUTTON  1  7 48  50 14 "OK" style 0x50010001
  CONTROL PICTURE 1003  3 112 16 15 "#180"
}
)";

class RcCompilerTest : public ::testing::Test {
protected:
    // The media go below res beside the script, because the script names them relative to its own
    // folder. GoogleTest builds a new fixture for each test, so this runs again before each one.
    void SetUp() override {
        const auto& root = folder.path();
        writeText(root / "res" / "quorble.qrc", FullScript);
        writeBytes(root / "res" / "images" / "gameover.gif", rc_test::gifBytes());
        writeBytes(root / "res" / "bitmaps" / "digits.bmp", rc_test::smallBmp());
        // The same picture as digits.bmp with 6 filler bytes before the pixels, which the stored
        // entry must not contain.
        writeBytes(root / "res" / "bitmaps" / "gap.bmp", rc_test::smallBmp(6));
        writeBytes(root / "res" / "icons" / "quorble.ico", rc_test::iconBytes());
        writeBytes(root / "res" / "sounds" / "tap.wav", rc_test::waveBytes());
        writeBytes(root / "res" / "raw" / "blob.bin", std::vector<std::uint8_t>{9, 8, 7});
        script = (root / "res" / "quorble.qrc").string();
    }

    // Both streams are emptied first, so after a second run in the same test they hold the output
    // of that run alone. The return value is the exit code: 0 on success, 1 in the refused cases
    // below.
    int run(const std::vector<std::string>& args) {
        out.str("");
        err.str("");
        return rc::runCommandLine(args, out, err);
    }

    // Uses EXPECT_TRUE since GoogleTest's ASSERT macros cannot stand in a function that returns a
    // value; a failed compile is reported and the test goes on.
    std::vector<std::uint8_t> compiled() {
        rc::CompileResult result;
        std::string error;
        EXPECT_TRUE(rc::compileScript(script, result, error)) << error;
        return rc::containerBytes(result);
    }

    TempFolder folder;
    std::string script;
    std::ostringstream out, err;
};

// Returns a view into the container, not a copy, so callers keep the vector in a local variable
// while they use it. A container that does not parse and an entry that is not there both give an
// empty span.
std::span<const std::uint8_t> entryBytes(const std::vector<std::uint8_t>& container, ResType type, std::uint32_t id) {
    const auto entries = plat::resfmt::readContainer(container);
    if (!entries) return {};
    for (const auto& e : *entries) {
        // The id alone would not do: RCDATA 107 and MENU 107 are both in the script.
        if (e.type == static_cast<std::uint16_t>(type) && e.id == id) {
            return std::span<const std::uint8_t>(container).subspan(e.offset, e.size);
        }
    }
    return {};
}

// The columns are type, id, stored size in bytes and source file, with '-' for entries written
// inline. Strings take two bytes per UTF-16 unit: "Game" is 4 units, 8 bytes. RCDATA 107 has nine
// words and three bytes, 18 + 3 = 21. STRING 7 comes before 40003 although its table stands later
// in the script.
TEST_F(RcCompilerTest, ListsAScriptWithItsSources) {
    ASSERT_EQ(run({"--list", script}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "IMAGE 127 14 images/gameover.gif\n"
              "BITMAP 131 56 bitmaps/digits.bmp\n"
              "BITMAP 132 56 bitmaps/gap.bmp\n"
              "ICON 108 6 icons/quorble.ico\n"
              "WAVE 111 12 sounds/tap.wav\n"
              "RCDATA 107 21 -\n"
              "RCDATA 200 3 raw/blob.bin\n"
              "STRING 7 16 -\n"
              "STRING 40003 8 -\n"
              "STRING 40006 62 -\n"
              "ACCELERATORS 106 16 -\n"
              "MENU 107 104 -\n"
              "DIALOG 176 236 -\n");
}

// Ids, sizes and order match the listing of the script, but each source is '-', even for entries
// that came from files.
TEST_F(RcCompilerTest, ListsTheCompiledFileLikeTheScript) {
    const auto bin = folder.path() / "out.bin";
    ASSERT_EQ(run({script, "-o", bin.string()}), 0) << err.str();
    ASSERT_EQ(run({"--list", bin.string()}), 0) << err.str();
    EXPECT_EQ(out.str(),
              "IMAGE 127 14 -\nBITMAP 131 56 -\nBITMAP 132 56 -\nICON 108 6 -\nWAVE 111 12 -\nRCDATA 107 21 -\n"
              "RCDATA 200 3 -\nSTRING 7 16 -\nSTRING 40003 8 -\nSTRING 40006 62 -\nACCELERATORS 106 16 -\n"
              "MENU 107 104 -\nDIALOG 176 236 -\n");
}

// Words take two bytes, low byte first: 40001 is 0x9C41 and is stored as 0x41 0x9C. Negative
// values are kept in two's complement, so the word -2 becomes 0xFE 0xFF and the byte -1 becomes
// 0xFF. The lines of the block are joined without padding, so the three single bytes follow the
// last zero word directly.
TEST_F(RcCompilerTest, StoresRawDataAndWordsLittleEndian) {
    const auto bytes = compiled();
    const auto bar = entryBytes(bytes, ResType::RcData, 107);
    const std::vector<std::uint8_t> expected = {107, 0, 3, 0, 0xFE, 0xFF, 0x41, 0x9C, 4, 0, 0x18, 0,
                                                0x43, 0x9C, 0, 0, 0, 0, 1, 0xFF, 0xFF};
    EXPECT_EQ(std::vector<std::uint8_t>(bar.begin(), bar.end()), expected);
    // Unlike a bitmap, an image is stored as the whole file, signature included.
    const auto gif = entryBytes(bytes, ResType::Image, 127);
    EXPECT_EQ(std::vector<std::uint8_t>(gif.begin(), gif.end()), rc_test::gifBytes());
}

TEST_F(RcCompilerTest, StoresBitmapsWithoutTheFileHeaderAndWithoutGaps) {
    const auto bytes = compiled();
    const auto file = rc_test::smallBmp();
    const auto plain = entryBytes(bytes, ResType::Bitmap, 131);
    // The first 14 bytes are the BMP file header, so the expected entry begins with the DIB
    // header; these are the 56 bytes of the listing.
    EXPECT_EQ(std::vector<std::uint8_t>(plain.begin(), plain.end()), std::vector<std::uint8_t>(file.begin() + 14, file.end()));
    const auto gap = entryBytes(bytes, ResType::Bitmap, 132);
    // Compared with the file that has no gap: the filler must be gone, so both bitmaps give the
    // same entry.
    EXPECT_EQ(std::vector<std::uint8_t>(gap.begin(), gap.end()), std::vector<std::uint8_t>(file.begin() + 14, file.end()));
}

TEST_F(RcCompilerTest, StoresStringsAsUtf16WithEscapes) {
    const auto bytes = compiled();
    std::u16string text;
    ASSERT_TRUE(plat::resfmt::decodeString(entryBytes(bytes, ResType::String, 40006), text));
    // This literal is unescaped by C++, so the expected text has one backslash before "now" and a
    // real line break before "next": 31 units, the 62 bytes of the listing.
    EXPECT_EQ(text, u"Toggle \"sounds\" on/off\\now\nnext");
    ASSERT_TRUE(plat::resfmt::decodeString(entryBytes(bytes, ResType::String, 7), text));
    EXPECT_EQ(text, u"Größe 日本");
}

// Covers both spellings of the option, "-D NAME=value" and "-DNAME=value", and a name with an
// empty value.
TEST_F(RcCompilerTest, FillsNamesGivenOnTheCommandLineIntoStrings) {
    const auto versioned = folder.path() / "res" / "version.qrc";
    // In string 2 the script itself holds a backslash before ${VERSION}, which keeps that text
    // literal instead of filling it in.
    writeText(versioned, "STRINGTABLE {\n  1 \"Quorble ${VERSION}\\n${YEAR} ${MAKER}!\"\n  2 \"\\${VERSION} ${EMPTY}.\"\n}\n");
    const auto bin = folder.path() / "version.bin";
    ASSERT_EQ(run({versioned.string(), "-D", "VERSION=2.3.4", "-DYEAR=2026", "-D", "MAKER=Bréllix=Co", "-DEMPTY=",
                   "-DVERSION=1.2.3", "-o", bin.string()}),
              0)
        << err.str();
    const std::string file = testing_support::readText(bin);
    const std::vector<std::uint8_t> bytes(file.begin(), file.end());
    std::u16string text;
    ASSERT_TRUE(plat::resfmt::decodeString(entryBytes(bytes, ResType::String, 1), text));
    EXPECT_EQ(text, u"Quorble 1.2.3\n2026 Bréllix=Co!");  // the last -D of a name wins, '=' may follow the first
    ASSERT_TRUE(plat::resfmt::decodeString(entryBytes(bytes, ResType::String, 2), text));
    EXPECT_EQ(text, u"${VERSION} .");

    // --list takes the names too, and needs them like a compile does.
    EXPECT_EQ(run({"--list", versioned.string(), "-DVERSION=1", "-DYEAR=2", "-DMAKER=3", "-DEMPTY="}), 0) << err.str();
    // With one-character values string 1 has 14 units, 28 bytes. String 2 is ${VERSION}, a space
    // and a dot, 12 units or 24 bytes, as EMPTY adds nothing.
    EXPECT_EQ(out.str(), "STRING 1 28 -\nSTRING 2 24 -\n");
    EXPECT_EQ(run({"--list", versioned.string()}), 1);
    // String 1 uses three names that are now undefined; the message gives the first of them and
    // the line of the string.
    EXPECT_NE(err.str().find(":2: 'VERSION' is not defined"), std::string::npos) << err.str();
}

// The entries are read back through the platform's decoders, so these checks are about decoded
// values and not about the byte layout.
TEST_F(RcCompilerTest, StoresAcceleratorsMenusAndDialogs) {
    const auto bytes = compiled();
    std::vector<plat::Accelerator> keys;
    ASSERT_TRUE(plat::resfmt::decodeAccelerators(entryBytes(bytes, ResType::Accelerators, 106), keys));
    // A wrong count must stop the test here, since the lines below index the vector.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_TRUE(keys[0].ctrl && !keys[0].shift && !keys[0].alt);
    EXPECT_EQ(keys[0].key, u'Q');
    EXPECT_EQ(keys[0].command, 8);
    EXPECT_TRUE(!keys[1].ctrl && keys[1].shift && keys[1].alt);
    // The script writes a small z, which is stored as a capital. Its command 0x10 comes back as
    // 16.
    EXPECT_EQ(keys[1].key, u'Z');
    EXPECT_EQ(keys[1].command, 16);

    using Kind = plat::MenuItemTemplate::Kind;
    std::vector<plat::MenuItemTemplate> menu;
    ASSERT_TRUE(plat::resfmt::decodeMenu(entryBytes(bytes, ResType::Menu, 107), menu));
    // The one top-level popup holds four children: New Game, the separator, the Language popup and
    // Exit.
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].kind, Kind::Popup);
    EXPECT_EQ(menu[0].text, u"Game");
    const auto& game = menu[0].children;
    ASSERT_EQ(game.size(), 4u);
    EXPECT_EQ(game[0].text, u"New Game");
    EXPECT_EQ(game[0].command, 40004);
    EXPECT_EQ(game[1].kind, Kind::Separator);
    ASSERT_EQ(game[2].kind, Kind::Popup);
    ASSERT_EQ(game[2].children.size(), 1u);
    EXPECT_EQ(game[2].children[0].command, 3000);
    EXPECT_EQ(game[3].command, 8);

    using ControlKind = plat::DialogControlTemplate::Kind;
    plat::DialogTemplate dialog;
    ASSERT_TRUE(plat::resfmt::decodeDialog(entryBytes(bytes, ResType::Dialog, 176), dialog));
    EXPECT_EQ(dialog.caption, u"Congratulations!");
    EXPECT_EQ(dialog.width, 125);
    EXPECT_EQ(dialog.height, 69);
    EXPECT_EQ(dialog.fontFace, u"System");
    EXPECT_EQ(dialog.fontPoints, 8);
    EXPECT_EQ(dialog.style, 0x80C80880u);
    ASSERT_EQ(dialog.controls.size(), 4u);
    EXPECT_EQ(dialog.controls[0].kind, ControlKind::LText);
    // Control ids are signed, so the -1 of the script must come back as -1.
    EXPECT_EQ(dialog.controls[0].id, -1);
    EXPECT_EQ(dialog.controls[1].kind, ControlKind::Edit);
    EXPECT_EQ(dialog.controls[1].id, 741);
    // CONTROL lists kind, id, x, y, width, height and text, so in "EDIT 741 7 28 111 13" the y is
    // 28.
    EXPECT_EQ(dialog.controls[1].y, 28);
    EXPECT_EQ(dialog.controls[2].kind, ControlKind::DefButton);
    EXPECT_EQ(dialog.controls[2].style, 0x50010001u);
    EXPECT_EQ(dialog.controls[3].kind, ControlKind::Picture);
    // The text keeps its '#'; the number after it is not resolved to an entry here.
    EXPECT_EQ(dialog.controls[3].text, u"#180");
    EXPECT_EQ(dialog.controls[3].w, 16);
    EXPECT_EQ(dialog.controls[3].h, 15);
}

TEST_F(RcCompilerTest, WritesCppSourceHeaderAndDepfile) {
    const auto& root = folder.path();
    const auto cpp = root / "out" / "res.cpp";
    const auto header = root / "out" / "res.h";
    const auto deps = root / "out" / "res.d";
    std::filesystem::create_directories(root / "out");
    ASSERT_EQ(run({script, "--cpp", cpp.string(), "--symbol", "gameResources", "--header", header.string(),
                   "--depfile", deps.string()}),
              0)
        << err.str();
    const std::string source = testing_support::readText(cpp);
    EXPECT_NE(source.find("alignas(8) const unsigned char"), std::string::npos);
    EXPECT_NE(source.find("std::span<const std::uint8_t> gameResources()"), std::string::npos);
    EXPECT_NE(source.find("81,82,69,83,"), std::string::npos);  // "QRES"
    // The header carries a declaration, hence the semicolon that the search in the source leaves
    // out.
    EXPECT_NE(testing_support::readText(header).find("std::span<const std::uint8_t> gameResources();"),
              std::string::npos);
    const std::string rule = testing_support::readText(deps);
    // rfind with start 0 matches at the beginning or not at all. Both outputs must stand before
    // the colon as targets, so that a build tool remakes them when a source changes.
    EXPECT_EQ(rule.rfind(cpp.string() + " " + header.string() + ":", 0), 0u) << rule;
    // The script is a dependency of its own output, along with the files it names; this list is a
    // sample of them.
    for (const char* name : {"quorble.qrc", "images/gameover.gif", "bitmaps/gap.bmp", "raw/blob.bin"}) {
        EXPECT_NE(rule.find((root / "res" / name).string()), std::string::npos) << name;
    }
}

// The cases are: no arguments, no output, --cpp without --symbol, a symbol starting with a digit,
// an option without its value, an unknown option, --list together with -o, and -D with nothing
// after it, without '=', with an empty name or with a name that is no identifier.
TEST_F(RcCompilerTest, RefusesBadCommandLines) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {script},
        {script, "--cpp", "x.cpp"},
        {script, "--cpp", "x.cpp", "--symbol", "9lives"},
        {script, "-o"},
        {script, "--frobnicate"},
        {"--list", script, "-o", "x.bin"},
        {script, "-o", "x.bin", "-D"},
        {script, "-o", "x.bin", "-D", "NOVALUE"},
        {script, "-o", "x.bin", "-D", "=value"},
        {script, "-o", "x.bin", "-D9LIVES=x"},
        {script, "-o", "x.bin", "-DA-B=x"},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(run(args), 1) << ::testing::PrintToString(args);
        // run() emptied err, so the usage text found here belongs to this case.
        EXPECT_NE(err.str().find("usage:"), std::string::npos);
    }
}

TEST_F(RcCompilerTest, RefusesADamagedCompiledFile) {
    auto bytes = compiled();
    // Losing the last byte is enough to make the file invalid. The message below speaks of a
    // compiled file, so --list did not fall back to reading it as a script.
    bytes.resize(bytes.size() - 1);
    const auto bin = folder.path() / "cut.bin";
    writeBytes(bin, bytes);
    EXPECT_EQ(run({"--list", bin.string()}), 1);
    EXPECT_NE(err.str().find("not a valid compiled resource file"), std::string::npos);
}

}  // namespace
