// The program's compiled resources: each picture, bitmap, cue, menu, dialog and text the game names is there,
// of its type, size and format.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/gfx.h"
#include "platform/image.h"
#include "platform/resources.h"
#include "platform/sound.h"
#include "res/resources.h"
#include "shell/version.h"

namespace {

// Lets unique_ptr release a bitmap through the platform's own call. A failed ASSERT returns from
// the test at once, and the bitmap is still released on that way out. unique_ptr does not call the
// deleter for null, so a failed load needs no special case.
struct BitmapDeleter {
    void operator()(plat::Bitmap* b) const { plat::deleteBitmap(b); }
};
using BitmapPtr = std::unique_ptr<plat::Bitmap, BitmapDeleter>;

// gtest runs SetUpTestSuite once, before the first test of the suite, so the module bytes are in
// place before a test asks for module(). The tests only look resources up in it, so they can run
// in any order.
class ProgramResources : public ::testing::Test {
protected:
    static void SetUpTestSuite() { plat::setAppModuleBytes(quorbleResources()); }
    static const plat::Module* module() { return plat::appModule(); }
};

// Reads a little-endian word: the bytes 22 56 give 0x5622, which is 22050. Nothing checks the
// range, so the caller must first make sure that at + 1 lies inside the span.
std::uint16_t word16(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint16_t(b[at] | (b[at + 1] << 8));
}
// Each byte is widened to 32 bits before its shift. As a plain int, a top byte of 0x80 or more
// would be shifted into the sign bit. The caller must have checked that at + 3 is inside the span.
std::uint32_t word32(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t(b[at]) | (std::uint32_t(b[at + 1]) << 8) | (std::uint32_t(b[at + 2]) << 16) |
           (std::uint32_t(b[at + 3]) << 24);
}

// The read position of one decode. The span does not own its bytes, so the resource must outlive
// the cursor, and pos never passes the span's size.
struct Cursor {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
};
// Hands the decoder the next bytes, at most as many as it asks for, and returns 0 once all are
// given. Asked for 1024 at a time, a picture of 2500 bytes comes as 1024, 1024, 452 and then 0.
// Since n is capped by what is left, the subtraction cannot wrap below zero.
std::uint32_t supplyFromSpan(std::uint8_t* buffer, std::uint32_t maximum, void* user) {
    auto* c = static_cast<Cursor*>(user);
    const std::size_t n = std::min<std::size_t>(maximum, c->bytes.size() - c->pos);
    std::memcpy(buffer, c->bytes.data() + c->pos, n);
    c->pos += n;
    return std::uint32_t(n);
}

// Runs a whole resource through the streaming decoder. The work buffer and the cursor are locals
// that the request only points to, so the request is good for this one call. The caller owns the
// result and must test it for null before use.
BitmapPtr decode(std::span<const std::uint8_t> bytes) {
    std::uint8_t work[1024] = {};
    Cursor cursor{bytes};
    plat::DecodeRequest request;
    request.workBuffer = work;
    request.workBufferSize = sizeof work;
    request.supply = supplyFromSpan;
    request.user = &cursor;
    return BitmapPtr(plat::decodeImage(request));
}

enum class Format { Gif, Jpeg };

struct ImageCase {
    std::uint32_t id;
    Format format;
    std::int32_t width;
    std::int32_t height;
};

TEST_F(ProgramResources, ImagesHaveTheirFormatAndSize) {
    const ImageCase cases[] = {
        {127, Format::Gif, 240, 268},  {143, Format::Jpeg, 240, 268}, {144, Format::Jpeg, 240, 268},
        {145, Format::Jpeg, 240, 268}, {147, Format::Jpeg, 240, 268}, {148, Format::Gif, 24, 480},
        {149, Format::Gif, 24, 480},   {150, Format::Gif, 24, 480},   {151, Format::Gif, 24, 480},
        {152, Format::Gif, 24, 480},   {153, Format::Gif, 24, 480},   {154, Format::Gif, 24, 480},
        {159, Format::Gif, 190, 25},   {160, Format::Jpeg, 240, 28},  {161, Format::Jpeg, 240, 28},
        {169, Format::Gif, 240, 268},  {171, Format::Jpeg, 112, 66},  {172, Format::Jpeg, 112, 66},
        {173, Format::Gif, 240, 268},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("IMAGE " + std::to_string(c.id));
        const auto bytes = plat::findResource(module(), plat::ResType::Image, c.id);
        // The length is asserted because the signature checks below read up to the third byte; a
        // missing or cut resource ends the test here.
        ASSERT_GE(bytes.size(), 6u);
        if (c.format == Format::Gif) {
            // Only three letters are compared, so either GIF version, 87a or 89a, passes.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()), 3), "GIF");
        } else {
            // FF D8 is the marker that starts every JPEG stream.
            EXPECT_EQ(bytes[0], 0xFF);
            EXPECT_EQ(bytes[1], 0xD8);
        }
        const auto bitmap = decode(bytes);
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, c.width);
        EXPECT_EQ(bitmap->height, c.height);
    }
}

TEST_F(ProgramResources, GameOverPictureCarriesItsTransparentMagenta) {
    const auto bitmap = decode(plat::findResource(module(), plat::ResType::Image, 127));
    ASSERT_NE(bitmap, nullptr);
    // The corners are background: the colour the overlay's image list makes transparent.
    EXPECT_EQ(bitmap->pixels.front(), plat::toRgb565(0xFE00FF));
    // The comparison is made in 16-bit colour, where red and blue keep five bits each: 0xFE and
    // 0xFF both become 31, giving 0xF81F.
    EXPECT_EQ(bitmap->pixels.back(), plat::toRgb565(0xFE00FF));
}

struct BitmapCase {
    std::uint32_t id;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitsPerPixel;  // 0: any
};

TEST_F(ProgramResources, BitmapsHaveTheirSizeAndDepth) {
    const BitmapCase cases[] = {
        {131, 80, 10, 8}, {141, 88, 10, 24}, {166, 46, 32, 0}, {167, 37, 32, 0},
        {168, 41, 20, 0}, {170, 48, 16, 8},  {180, 24, 24, 8}, {181, 72, 72, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("BITMAP " + std::to_string(c.id));
        const auto dib = plat::findResource(module(), plat::ResType::Bitmap, c.id);
        // A bitmap resource has no file header and starts with the 40-byte info header, whose bit
        // count is the word at offset 14.
        ASSERT_GE(dib.size(), 40u);
        if (c.bitsPerPixel != 0) {
            EXPECT_EQ(word16(dib, 14), c.bitsPerPixel);
        }
        // The depth above is read from the stored header, while the size below is that of the
        // bitmap the loader makes from it.
        const BitmapPtr bitmap(plat::loadBitmap(module(), c.id));
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->width, c.width);
        EXPECT_EQ(bitmap->height, c.height);
    }
}

// The glyph counts follow from the strip widths: 80 / 8 gives 10 glyphs for 131, and 88 / 8 gives
// 11 for 141.
TEST_F(ProgramResources, DigitSetsCutIntoTheirGlyphs) {
    struct GlyphCase {
        std::uint32_t id;
        std::int32_t glyphWidth;
        std::int32_t glyphs;
    };
    for (const GlyphCase c : {GlyphCase{131, 8, 10}, GlyphCase{141, 8, 11}}) {
        SCOPED_TRACE("BITMAP " + std::to_string(c.id));
        // This list is a raw pointer released by hand. Between the null check and the release
        // stands only an EXPECT, which does not return; an ASSERT there would leak the list when
        // it failed.
        plat::ImageList* list = plat::imageListFromBitmapResource(module(), c.id, c.glyphWidth, c.glyphs, 0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(plat::imageListCount(list), c.glyphs);
        plat::destroyImageList(list);
    }
    // The big digits: ten 19-pixel glyphs side by side.
    const auto big = decode(plat::findResource(module(), plat::ResType::Image, 159));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->width, 10 * 19);
}

struct WaveCase {
    std::uint32_t id;
    std::uint32_t rate;
    std::uint32_t lengthMs;
};

TEST_F(ProgramResources, CuesAreEightBitMonoAtTheirRateAndLength) {
    const WaveCase cases[] = {
        {111, 11000, 70},   {124, 22050, 280}, {125, 22050, 620},  {127, 22050, 870},  {138, 22050, 2000},
        {139, 22050, 870},  {140, 11127, 1200}, {142, 22050, 1300}, {164, 22050, 180}, {165, 22050, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("WAVE " + std::to_string(c.id));
        const auto bytes = plat::findResource(module(), plat::ResType::Wave, c.id);
        // 44 bytes hold the usual header: 12 of RIFF, 8 of chunk header, 16 of format and 8 of
        // data header.
        ASSERT_GE(bytes.size(), 44u);
        // The fixed offsets below hold only if the format chunk comes first. Its body then starts
        // at byte 20, with the channels at 22, the rate at 24 and the sample depth at 34.
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 12, 4), "fmt ");
        EXPECT_EQ(word16(bytes, 20), 1) << "PCM";
        EXPECT_EQ(word16(bytes, 22), 1) << "mono";
        EXPECT_EQ(word32(bytes, 24), c.rate);
        EXPECT_EQ(word16(bytes, 34), 8) << "bits per sample";
        plat::WaveCue cue;
        ASSERT_TRUE(plat::parseWave(bytes, cue));
        EXPECT_EQ(cue.samplesPerSecond, c.rate);
        // "About" the stated length: within a tenth.
        EXPECT_NEAR(double(cue.lengthMs()), double(c.lengthMs), c.lengthMs / 10.0);
    }
}

TEST_F(ProgramResources, MenuBarDefinitionIsItsFortySixBytes) {
    const std::uint16_t expected[] = {
        107,    3,                                           // menu, buttons
        0xFFFE, 40001, 4,    0x18, 40003, 0,     0,          // "Game" drop-down
        0,      40006, 4,    0x10, 0,     40006, 0xFFFF,     // sound
        2,      40010, 0x0C, 0x10, 40009, 40010, 0xFFFF,     // rules, hidden
    };
    const auto bytes = plat::findResource(module(), plat::ResType::RcData, 107);
    // 23 words make 46 bytes, so this check also keeps the last read, at bytes 44 and 45, inside
    // the span.
    ASSERT_EQ(bytes.size(), 46u);
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(word16(bytes, 2 * i), expected[i]) << "word " << i;
    }
}

TEST_F(ProgramResources, TextsAndAccelerators) {
    const std::pair<std::uint32_t, std::u16string> strings[] = {
        {40003, u"Game"}, {40006, u"Toggle sounds on/off"}, {40010, u"Show game rules"}};
    for (const auto& [id, text] : strings) {
        std::u16string out;
        ASSERT_TRUE(plat::loadString(module(), id, out)) << id;
        EXPECT_EQ(out, text);
    }
    std::u16string none;
    EXPECT_FALSE(plat::loadString(module(), 40009, none)) << "the built-in texts define no rules caption";

    std::vector<plat::Accelerator> accelerators;
    ASSERT_TRUE(plat::loadAccelerators(module(), 106, accelerators));
    ASSERT_EQ(accelerators.size(), 1u);
    // Ctrl+Q sends command 8, the same command as the Exit item of the game menu.
    EXPECT_TRUE(accelerators[0].ctrl);
    EXPECT_EQ(accelerators[0].key, u'Q');
    EXPECT_EQ(accelerators[0].command, 8);
}

TEST_F(ProgramResources, GameMenuHasItsItemsByPosition) {
    using Kind = plat::MenuItemTemplate::Kind;
    std::vector<plat::MenuItemTemplate> menu;
    // Numbers are separate for each resource type: 107 is this menu and also the RcData definition
    // of the menu bar.
    ASSERT_TRUE(plat::loadMenuTemplate(module(), 107, menu));
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(menu[0].kind, Kind::Popup);
    EXPECT_EQ(menu[0].text, u"Game");
    const auto& items = menu[0].children;
    // Separators take positions too, so Language is item 4 and Exit item 5. Adding or moving an
    // item shifts the indices below.
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].command, 40004);
    EXPECT_EQ(items[1].kind, Kind::Separator);
    EXPECT_EQ(items[2].command, 40011);
    EXPECT_EQ(items[3].kind, Kind::Separator);
    ASSERT_EQ(items[4].kind, Kind::Popup);
    EXPECT_EQ(items[4].text, u"Language");
    ASSERT_EQ(items[4].children.size(), 1u);
    EXPECT_EQ(items[4].children[0].text, u"English");
    EXPECT_EQ(items[4].children[0].command, 3000);
    EXPECT_EQ(items[5].text, u"Exit");
    EXPECT_EQ(items[5].command, 8);
}

struct DialogCase {
    std::uint32_t id;
    std::u16string caption;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t style;  // 0: not fixed by the design
    std::size_t controls;
};

TEST_F(ProgramResources, DialogsHaveTheirCaptionSizeStyleAndControls) {
    const DialogCase cases[] = {
        {176, u"Congratulations!", 125, 69, 0, 4},
        {177, u"About", 131, 63, 0x90C00840, 3},
        {178, u"Quorble Help", 135, 149, 0x80C800C0, 3},
        {179, u"Quorble Help", 135, 149, 0x80C800C0, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("DIALOG " + std::to_string(c.id));
        plat::DialogTemplate dialog;
        ASSERT_TRUE(plat::loadDialogTemplate(module(), c.id, dialog));
        EXPECT_EQ(dialog.caption, c.caption);
        EXPECT_EQ(dialog.width, c.width);
        EXPECT_EQ(dialog.height, c.height);
        // Dialog 176 has style 0 in the table, so its style goes unchecked while its caption, size
        // and control count are still compared.
        if (c.style != 0) {
            EXPECT_EQ(dialog.style, c.style);
        }
        EXPECT_EQ(dialog.controls.size(), c.controls);
    }
}

TEST_F(ProgramResources, AboutDialogNamesTheBuildsVersion) {
    plat::DialogTemplate dialog;
    ASSERT_TRUE(plat::loadDialogTemplate(module(), 177, dialog));
    ASSERT_EQ(dialog.controls.size(), 3u);
    std::u16string version;
    // Widening char by char is right only while the version text is plain ASCII. The expected text
    // is built from QuorbleVersion, so the dialog has to follow when that changes.
    for (const char c : std::string(QuorbleVersion)) version.push_back(char16_t(c));
    EXPECT_EQ(dialog.controls[0].text, u"Quorble " + version + u"\n2026 Brellix");
}

TEST_F(ProgramResources, NameDialogHasItsFieldAndButtons) {
    using Kind = plat::DialogControlTemplate::Kind;
    plat::DialogTemplate dialog;
    ASSERT_TRUE(plat::loadDialogTemplate(module(), 176, dialog));
    EXPECT_EQ(dialog.fontFace, u"System");
    EXPECT_EQ(dialog.fontPoints, 8);
    // Controls are found by their place in the template, so the count is asserted before the
    // indexing. Reordering them would break these checks even with the ids unchanged.
    ASSERT_EQ(dialog.controls.size(), 4u);
    const auto& edit = dialog.controls[1];
    EXPECT_EQ(edit.kind, Kind::Edit);
    EXPECT_EQ(edit.id, 741);
    EXPECT_EQ(dialog.controls[2].kind, Kind::DefButton);
    // 1 and 2 are the standard Windows ids for OK and Cancel.
    EXPECT_EQ(dialog.controls[2].id, 1);
    EXPECT_EQ(dialog.controls[2].text, u"OK");
    EXPECT_EQ(dialog.controls[3].id, 2);
    EXPECT_EQ(dialog.controls[3].text, u"Cancel");
}

TEST_F(ProgramResources, IconHoldsBothSizes) {
    const auto bytes = plat::findResource(module(), plat::ResType::Icon, 108);
    ASSERT_FALSE(bytes.empty());
    // Both sizes are asked of the same resource bytes, and each must come back at exactly the size
    // requested.
    for (const std::int32_t size : {16, 32}) {
        plat::RgbaImage image;
        ASSERT_TRUE(plat::decodeIcon(bytes.data(), bytes.size(), size, image)) << size;
        EXPECT_EQ(image.width, size);
        EXPECT_EQ(image.height, size);
    }
}

}  // namespace
