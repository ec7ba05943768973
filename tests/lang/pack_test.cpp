// The shipped language packs: each loads, holds every resource the game takes from a pack, keeps the program's
// ids, controls and menu commands, and every text fits its control without overlapping another.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/test_device.h"
#include "platform/files.h"
#include "platform/gfx.h"
#include "platform/gfx/font_internal.h"
#include "platform/gfx/line_break.h"
#include "platform/resources.h"
#include "platform/ui/dialog_layout.h"
#include "platform/ui/ui_common.h"
#include "res/resources.h"

namespace {

namespace fs = std::filesystem;
using plat::DialogControlTemplate;
using plat::DialogTemplate;
using plat::ResType;
using Kind = DialogControlTemplate::Kind;

// Checks each translated resource module against the program's own resources, from bare presence
// through equal structure to laid-out text. Every parameterized test goes through withPack, which
// copies the module into a test device, loads it and hands it to the test's body. The structure
// test compares with the application module that SetUp registers. The fit test rebuilds the dialog
// geometry with place, then measures each text with the font that place chose. A last plain test
// compares the build's pack folder with the table, so a new pack cannot be built without also
// being listed here.
struct Pack {
    const char* file;
    const char* language;
};

// The language becomes the last part of the test's name, so it must be unique and hold only
// letters and digits: hence PortugueseBrazil without a space or hyphen.
const Pack Packs[] = {
    {"mui.0407.dll", "German"},     {"mui.040C.dll", "French"}, {"mui.0C0A.dll", "Spanish"},
    {"mui.0410.dll", "Italian"},    {"mui.0416.dll", "PortugueseBrazil"}, {"mui.0415.dll", "Polish"},
    {"mui.0411.dll", "Japanese"},
};

constexpr std::uint32_t NameDialog = 176, AboutDialog = 177, ClassicRules = 178, ExtremeRules = 179;
constexpr std::uint32_t Dialogs[] = {NameDialog, AboutDialog, ClassicRules, ExtremeRules};
constexpr std::uint32_t MenuBarId = 107, MenuBarPictures = 170, BombPicture = 180, SelectionPicture = 181;
constexpr std::uint32_t Texts[] = {40003, 40006, 40009, 40010};
// The control id that place gives the heading font, though only in the two rules dialogs;
// elsewhere the same id keeps the dialog's font.
constexpr std::int32_t RulesHeading = 1000;

// Names the pack in gtest's messages instead of dumping its bytes.
void PrintTo(const Pack& pack, std::ostream* os) { *os << pack.file; }

fs::path packPath(const Pack& pack) { return fs::path(QUORBLE_PACK_DIR) / pack.file; }

// Keeps ASCII and turns every other UTF-16 unit into '?', so a surrogate pair becomes two of them.
// That is enough for place, which needs just the digits of a picture's number.
std::string utf8(std::u16string_view text) {
    std::string out;
    for (char16_t c : text) out += c < 0x80 ? char(c) : '?';
    return out;
}

// Everything a menu template holds except its texts: kinds, commands and nesting.
std::string shape(const std::vector<plat::MenuItemTemplate>& items) {
    // An item of kind 0 with command 8 and no children gives "[0:8[],]". The brackets around each
    // level make an item that moves into or out of a submenu change the string, even when the
    // order of commands stays the same.
    std::string out = "[";
    for (const auto& item : items) {
        out += std::to_string(int(item.kind)) + ":" + std::to_string(item.command) + shape(item.children) + ",";
    }
    return out + "]";
}

void expectTextsPresent(const std::vector<plat::MenuItemTemplate>& items) {
    for (const auto& item : items) {
        // A separator may have no text; every other item needs one, at each depth, because the
        // call below descends into the children until a list is empty.
        if (item.kind != plat::MenuItemTemplate::Kind::Separator) {
            EXPECT_FALSE(item.text.empty());
        }
        expectTextsPresent(item.children);
    }
}

// Where the dialog's controls end up on the screen, in its client area: what the platform's dialog layout and
// the game's dialog procedures do (rules dialogs fill the work area inside a one-pixel frame, their heading is
// bold 14-pixel Tahoma, and their pictures take their bitmap's size).
struct Placed {
    // Points into the controls of the DialogTemplate given to place, so that template must outlive
    // this entry and its list must not change meanwhile.
    const DialogControlTemplate* control;
    plat::Rect box;
    plat::Font* font;
};

class PackTest : public testing::TestWithParam<Pack> {
protected:
    void SetUp() override { plat::setAppModuleBytes(quorbleResources()); }

    // Runs body inside a device whose installation folder holds the pack, with the pack loaded.
    void withPack(const std::function<void(plat::Module*)>& body) {
        const Pack& pack = GetParam();
        // A failed ASSERT leaves only the function it stands in. Here it ends withPack before the
        // body runs, so the test reports the absent file and nothing else.
        ASSERT_TRUE(fs::exists(packPath(pack))) << packPath(pack);
        plat::test::TestDevice device;
        device.run(plat::test::asMain([&] {
            fs::create_directories(plat::deviceRoot() / "Quorble");
            fs::copy_file(packPath(pack), plat::deviceRoot() / "Quorble" / pack.file);
            const std::string name = pack.file;
            // Widening the name char by char is correct only because the file names in the table
            // are plain ASCII.
            plat::Module* module = plat::loadLibrary(u"\\Quorble\\" + std::u16string(name.begin(), name.end()));
            ASSERT_NE(module, nullptr) << "the pack does not load";
            // An ASSERT that fails inside the body returns to this point, so the library is still
            // freed.
            body(module);
            plat::freeLibrary(module);
        }));
    }
};

TEST_P(PackTest, HoldsEveryResourceTheGameTakesFromAPack) {
    withPack([](plat::Module* pack) {
        for (std::uint32_t id : Dialogs) EXPECT_TRUE(plat::hasResource(pack, ResType::Dialog, id)) << id;
        EXPECT_TRUE(plat::hasResource(pack, ResType::Menu, MenuBarId));
        EXPECT_TRUE(plat::hasResource(pack, ResType::RcData, MenuBarId));
        for (std::uint32_t id : {MenuBarPictures, BombPicture, SelectionPicture}) {
            plat::Bitmap* picture = plat::loadBitmap(pack, id);
            EXPECT_NE(picture, nullptr) << "bitmap " << id;
            plat::Bitmap* own = plat::loadBitmap(plat::appModule(), id);
            // Sizes are compared only when both bitmaps loaded, which keeps a missing one from
            // being dereferenced; a missing pack picture has already been reported above.
            if (picture && own) {
                EXPECT_EQ(picture->width, own->width) << "bitmap " << id;
                EXPECT_EQ(picture->height, own->height) << "bitmap " << id;
            }
            plat::deleteBitmap(picture);
            plat::deleteBitmap(own);
        }
        for (std::uint32_t id : Texts) {
            std::u16string text;
            // The text is looked at only after the load succeeded, so a missing string and an
            // empty one both fail under the same id.
            EXPECT_TRUE(plat::loadString(pack, id, text) && !text.empty()) << "text " << id;
        }
    });
}

TEST_P(PackTest, KeepsTheProgramsIdsCommandsAndControls) {
    withPack([](plat::Module* pack) {
        const auto ownBar = plat::findResource(plat::appModule(), ResType::RcData, MenuBarId);
        const auto packBar = plat::findResource(pack, ResType::RcData, MenuBarId);
        // Compared byte for byte, so even a changed order within the definition fails.
        EXPECT_TRUE(std::ranges::equal(ownBar, packBar)) << "the menu-bar definition differs from the program's";

        std::vector<plat::MenuItemTemplate> own, translated;
        ASSERT_TRUE(plat::loadMenuTemplate(plat::appModule(), MenuBarId, own));
        ASSERT_TRUE(plat::loadMenuTemplate(pack, MenuBarId, translated));
        // Texts are not part of the shape, so translated wording passes here while a lost, added
        // or renumbered item does not.
        EXPECT_EQ(shape(translated), shape(own));
        expectTextsPresent(translated);

        for (std::uint32_t id : Dialogs) {
            DialogTemplate mine, theirs;
            ASSERT_TRUE(plat::loadDialogTemplate(plat::appModule(), id, mine));
            ASSERT_TRUE(plat::loadDialogTemplate(pack, id, theirs)) << "dialog " << id;
            EXPECT_EQ(theirs.style, mine.style) << "dialog " << id;
            EXPECT_EQ(theirs.fontFace, mine.fontFace) << "dialog " << id;
            EXPECT_EQ(theirs.fontPoints, mine.fontPoints) << "dialog " << id;
            EXPECT_FALSE(theirs.caption.empty()) << "dialog " << id;
            // Fatal, because the loop below indexes both lists with the same i and a shorter list
            // would be read past its end.
            ASSERT_EQ(theirs.controls.size(), mine.controls.size()) << "dialog " << id;
            for (std::size_t i = 0; i < mine.controls.size(); ++i) {
                // Controls are paired by position, so their order matters as well as their ids.
                // Position and size are left uncompared: a pack may move or widen a control for a
                // longer text, and the fit test judges the result.
                const auto& a = mine.controls[i];
                const auto& b = theirs.controls[i];
                EXPECT_EQ(b.kind, a.kind) << "dialog " << id << " control " << i;
                EXPECT_EQ(b.id, a.id) << "dialog " << id << " control " << i;
                EXPECT_EQ(b.style, a.style) << "dialog " << id << " control " << i;
                // A picture's text names its bitmap, so it must stay the same, and an edit field
                // must start with the same content. The other kinds show words, which may differ
                // but not be empty.
                if (a.kind == Kind::Picture || a.kind == Kind::Edit) {
                    EXPECT_EQ(b.text, a.text) << "dialog " << id << " control " << i;
                } else {
                    EXPECT_FALSE(b.text.empty()) << "dialog " << id << " control " << i;
                }
            }
        }
    });
}

// Lays the dialog out as it is shown and returns its client size.
plat::Point place(plat::Module* pack, std::uint32_t id, const DialogTemplate& dialog, plat::Font* font,
                  plat::Font* heading, std::vector<Placed>& out) {
    const bool rules = id == ClassicRules || id == ExtremeRules;
    // Dialog units scale with the average character size of the dialog's font, so the same
    // template gives other pixel boxes in another font.
    const plat::Point avg = plat::averageCharSize(font);
    for (const auto& c : dialog.controls) {
        plat::Rect box = plat::ui::dialogUnitsToPixels({c.x, c.y, c.x + c.w, c.y + c.h}, avg);
        if (c.kind == Kind::Picture) {
            // The picture's text is one leading character followed by the bitmap's number. An
            // empty text, or one without digits there, makes substr or stoi throw.
            plat::Bitmap* picture = plat::loadBitmap(pack, std::uint32_t(std::stoi(utf8(c.text.substr(1)))));
            // Only the top left corner comes from the template. A box at (10, 20) with a bitmap of
            // 32 x 16 ends at (42, 36), whatever size the template gave; without a bitmap the
            // template's box stays.
            if (picture) box = {box.left, box.top, box.left + picture->width, box.top + picture->height};
            plat::deleteBitmap(picture);
        }
        out.push_back({&c, box, rules && c.id == RulesHeading ? heading : font});
    }
    // One pixel of frame goes from each side, so both dimensions shrink by 2, and the template's
    // own size is ignored.
    if (rules) return {plat::ui::WorkArea.width() - 2, plat::ui::WorkArea.height() - 2};
    const plat::Rect client = plat::ui::dialogUnitsToPixels({0, 0, dialog.width, dialog.height}, avg);
    return {client.width(), client.height()};
}

// The width of the widest piece of text that no line may break (a piece wider than its box is cut, not split):
// a word, or a Japanese character with the stop or small kana that must follow it.
std::int32_t widestWord(plat::Font* font, std::u16string_view text) {
    // The breaks are indexed by code point, so the text is walked as code points and not as UTF-16
    // units.
    const std::u32string points = plat::gfx::toCodePoints(text);
    const std::vector<plat::gfx::BreakAfter> breaks = plat::gfx::breakOpportunities(points);
    std::int32_t widest = 0;
    std::u16string piece;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const char32_t c = points[i];
        if (c >= 0x10000) {
            // Rebuilds the surrogate pair for measuring: U+1F600 less 0x10000 is 0xF600, whose
            // upper bits 0x3D give 0xD83D, and the low ten bits 0x200 give 0xDE00.
            piece += {char16_t(0xD800 + ((c - 0x10000) >> 10)), char16_t(0xDC00 + (c & 0x3FF))};
        } else if (c != U' ' && c != U'\n') {
            // Spaces and newlines stay out of the piece, so a blank before a break adds no width.
            piece += char16_t(c);
        }
        if (breaks[i] == plat::gfx::BreakAfter::Never) continue;
        widest = std::max(widest, plat::measureText(font, piece).x);
        piece.clear();
    }
    return widest;
}

TEST_P(PackTest, EveryTextFitsItsControlAndNoControlsOverlap) {
    withPack([](plat::Module* pack) {
        plat::Dc* dc = plat::createMemoryDc(nullptr);
        plat::Bitmap* canvas = plat::createCompatibleBitmap(dc, 240, 320);
        // The previous bitmap is kept so that it can go back into the context before the canvas is
        // deleted.
        plat::Bitmap* old = plat::selectBitmap(dc, canvas);
        plat::Font* heading = plat::createFont({14, 700, u"Tahoma"});
        for (std::uint32_t id : Dialogs) {
            DialogTemplate dialog;
            ASSERT_TRUE(plat::loadDialogTemplate(pack, id, dialog));
            // Made from the pack's own template, because the box scale and the text measurements
            // both depend on this font.
            plat::Font* font =
                plat::createFont({-plat::ui::pointsToPixels(dialog.fontPoints), 400, dialog.fontFace});
            std::vector<Placed> placed;
            const plat::Point client = place(pack, id, dialog, font, heading, placed);
            for (std::size_t i = 0; i < placed.size(); ++i) {
                const Placed& p = placed[i];
                const std::string where = "dialog " + std::to_string(id) + " control " + std::to_string(i);
                EXPECT_GE(p.box.left, 0) << where;
                EXPECT_GE(p.box.top, 0) << where;
                EXPECT_LE(p.box.right, client.x) << where << " leaves the dialog";
                EXPECT_LE(p.box.bottom, client.y) << where << " leaves the dialog";
                // Starting at i + 1 tests each pair once and never a control against itself.
                for (std::size_t j = i + 1; j < placed.size(); ++j) {
                    EXPECT_TRUE(plat::intersectRect(p.box, placed[j].box).empty())
                        << where << " overlaps control " << j;
                }
                const auto kind = p.control->kind;
                if (kind == Kind::Picture || kind == Kind::Edit) continue;
                // drawText takes its font from the context, while measureText is handed one, so
                // the control's font must be selected first.
                plat::selectFont(dc, p.font);
                if (kind == Kind::LText || kind == Kind::CText) {
                    const std::int32_t height = plat::drawText(dc, p.control->text, p.box, plat::TextWordBreak);
                    EXPECT_LE(height, p.box.height()) << where << " cuts its last lines";
                    // The height alone would miss this: one overlong word fills a single line,
                    // passes the check above and is still cut at the side.
                    EXPECT_LE(widestWord(p.font, p.control->text), p.box.width()) << where << " cuts a word";
                } else {
                    const plat::Point size = plat::measureText(p.font, p.control->text);
                    // The remaining kinds are measured unwrapped and need 4 pixels to spare: a
                    // text 46 wide wants a box of at least 50.
                    EXPECT_LE(size.x + 4, p.box.width()) << where << " button text touches its frame";
                    EXPECT_LE(size.y, p.box.height()) << where;
                }
            }
            plat::deleteFont(font);
        }
        plat::deleteFont(heading);
        plat::selectBitmap(dc, old);
        plat::deleteBitmap(canvas);
        plat::deleteDc(dc);
    });
}

INSTANTIATE_TEST_SUITE_P(Shipped, PackTest, testing::ValuesIn(Packs),
                         [](const testing::TestParamInfo<Pack>& param) { return std::string(param.param.language); });

TEST(Packs, TheBuildShipsExactlyTheListedPacks) {
    std::set<std::string> built, listed;
    // Takes every entry of the folder, so a stray file there fails the test just as a missing pack
    // does.
    for (const auto& entry : fs::directory_iterator(QUORBLE_PACK_DIR)) built.insert(entry.path().filename().string());
    for (const Pack& pack : Packs) listed.insert(pack.file);
    EXPECT_EQ(built, listed);
}

}  // namespace
