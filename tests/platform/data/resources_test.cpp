// Resource lookups in the program's module and in language packs loaded by device path.
#include <gtest/gtest.h>

#include "device_root_fixture.h"
#include "platform/resources.h"
#include "sample_resources.h"

namespace {

using plat::ResType;
using testing_support::writeBytes;

// The tests hand the same sample container to the resource code in two ways: as bytes for the
// program's own module, or as a file that loadLibrary reads by its device path. Either way the
// result is a module that the same find and load calls accept. The program's module is shared by
// the whole process, so tests that read its contents set the bytes first. A loaded pack belongs to
// its caller and ends with freeLibrary.
TEST(AppModule, FindsWhatWasHandedOverAndNothingElse) {
    {
        const auto bytes = data_test::sampleContainer();
        plat::setAppModuleBytes(bytes);
    }  // the module keeps its own copy
    plat::Module* app = plat::appModule();
    ASSERT_NE(app, nullptr);

    struct Lookup {
        ResType type;
        std::uint32_t id;
        bool found;
    };
    // Type and id together name a resource. Id 107 exists as a menu and as raw data, but asking
    // for it as a bitmap finds nothing.
    const Lookup lookups[] = {
        {ResType::String, 40003, true},  {ResType::String, 40009, true},       {ResType::String, 40010, false},
        {ResType::Menu, 107, true},      {ResType::RcData, 107, true},         {ResType::Bitmap, 107, false},
        {ResType::Dialog, 177, true},    {ResType::Dialog, 176, false},        {ResType::Accelerators, 106, true},
        {ResType::Image, 127, true},     {ResType::Image, 128, false},         {ResType::Wave, 111, false},
    };
    for (const auto& l : lookups) {
        SCOPED_TRACE(::testing::Message() << int(l.type) << " " << l.id);
        EXPECT_EQ(plat::hasResource(app, l.type, l.id), l.found);
    }
    const auto bar = plat::findResource(app, ResType::RcData, 107);
    EXPECT_EQ(std::vector<std::uint8_t>(bar.begin(), bar.end()), (std::vector<std::uint8_t>{107, 0, 3, 0}));
    // A missing resource gives an empty range, so callers can loop over the result without
    // checking first.
    EXPECT_TRUE(plat::findResource(app, ResType::Image, 128).empty());
}

TEST(AppModule, LoadsStringsTemplatesAndAccelerators) {
    plat::setAppModuleBytes(data_test::sampleContainer());
    plat::Module* app = plat::appModule();

    std::u16string text = u"untouched";
    EXPECT_FALSE(plat::loadString(app, 40010, text));
    EXPECT_EQ(text, u"untouched");
    ASSERT_TRUE(plat::loadString(app, 40003, text));
    EXPECT_EQ(text, u"Game");
    // The text still holds "Game" from the call before, so an empty result shows that it was
    // really replaced.
    ASSERT_TRUE(plat::loadString(app, 40009, text));  // present but empty
    EXPECT_EQ(text, u"");

    std::vector<plat::Accelerator> keys;
    ASSERT_TRUE(plat::loadAccelerators(app, 106, keys));
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_TRUE(keys[0].ctrl);
    EXPECT_EQ(keys[0].key, u'Q');
    EXPECT_EQ(keys[0].command, 8);
    // Id 107 is in the container, but as other types, so it must not be read as an accelerator
    // table.
    EXPECT_FALSE(plat::loadAccelerators(app, 107, keys));

    std::vector<plat::MenuItemTemplate> menu;
    ASSERT_TRUE(plat::loadMenuTemplate(app, 107, menu));
    ASSERT_EQ(menu.size(), 1u);
    ASSERT_EQ(menu[0].children.size(), 3u);
    // The third entry of the first menu is itself a pop-up. Using at() makes an empty one throw,
    // where plain indexing would read past the end.
    EXPECT_EQ(menu[0].children[2].children.at(0).text, u"English");
    EXPECT_EQ(menu[0].children[2].children.at(0).command, 3000);

    plat::DialogTemplate dialog;
    ASSERT_TRUE(plat::loadDialogTemplate(app, 177, dialog));
    EXPECT_EQ(dialog.caption, u"About");
    EXPECT_EQ(dialog.fontFace, u"Tahoma");
    EXPECT_EQ(dialog.fontPoints, 9);
    EXPECT_EQ(dialog.style, 0x90C00840u);
    ASSERT_EQ(dialog.controls.size(), 2u);
    EXPECT_EQ(dialog.controls[0].text, u"Quorble 1.0\nBrellix");
    EXPECT_EQ(dialog.controls[1].id, 1);
    EXPECT_FALSE(plat::loadDialogTemplate(app, 178, dialog));
}

TEST(AppModule, BadBytesLeaveAnEmptyModule) {
    // Good bytes go in first, so the test can tell an emptied module from one that still serves
    // the old contents.
    plat::setAppModuleBytes(data_test::sampleContainer());
    // Seven bytes end before the entry count, which a container keeps at byte 8.
    const std::vector<std::uint8_t> garbage = {'Q', 'R', 'E', 'S', 9, 9, 9};
    plat::setAppModuleBytes(garbage);
    // The module itself stays available after bad bytes; only its resources are gone.
    ASSERT_NE(plat::appModule(), nullptr);
    EXPECT_FALSE(plat::hasResource(plat::appModule(), ResType::String, 40003));
}

TEST(AppModule, NullModuleFindsNothing) {
    std::u16string text;
    EXPECT_FALSE(plat::hasResource(nullptr, ResType::String, 40003));
    EXPECT_TRUE(plat::findResource(nullptr, ResType::String, 40003).empty());
    EXPECT_FALSE(plat::loadString(nullptr, 40003, text));
    // Freeing null is allowed, which lets the test of refused packs free every result without a
    // check.
    plat::freeLibrary(nullptr);
}

TEST(AppModule, FreeingTheProgramsModuleDoesNothing) {
    plat::setAppModuleBytes(data_test::sampleContainer());
    // The program's module outlives this call, so code that frees whatever module it was using
    // need not ask which kind it holds.
    plat::freeLibrary(plat::appModule());
    EXPECT_TRUE(plat::hasResource(plat::appModule(), ResType::String, 40003));
}

// Packs are found through the device root, so these tests need the fixture that the plain module
// tests do without.
class LanguagePackTest : public DeviceRootTest {};

TEST_F(LanguagePackTest, LoadsAPackByItsDevicePath) {
    // The device path below starts at the root folder: \Program Files\Quorble maps to these same
    // folders under root().
    writeBytes(root() / "Program Files" / "Quorble" / "mui.0407.dll", data_test::sampleContainer(u"Spiel"));
    plat::Module* pack = plat::loadLibrary(u"\\Program Files\\Quorble\\mui.0407.dll");
    ASSERT_NE(pack, nullptr);
    EXPECT_NE(pack, plat::appModule());
    std::u16string text;
    // The sample was built with this word in place of "Game", so the text has to come from the
    // pack and not from the program's module.
    ASSERT_TRUE(plat::loadString(pack, 40003, text));
    EXPECT_EQ(text, u"Spiel");
    EXPECT_TRUE(plat::hasResource(pack, ResType::Dialog, 177));
    EXPECT_FALSE(plat::hasResource(pack, ResType::Dialog, 179));
    plat::freeLibrary(pack);
}

TEST_F(LanguagePackTest, RefusesMissingInvalidAndStrayPacks) {
    writeBytes(root() / "Program Files" / "Quorble" / "mui.0407.dll", data_test::sampleContainer(u"Spiel"));
    writeBytes(root() / "Program Files" / "Quorble" / "mui.040C.dll", std::vector<std::uint8_t>{'M', 'Z', 0x90, 0});
    // A folder with a pack's name: the path exists, but there is no file to read.
    std::filesystem::create_directories(root() / "Program Files" / "Quorble" / "mui.0410.dll");
    auto cut = data_test::sampleContainer();
    cut.resize(cut.size() / 2);
    writeBytes(root() / "Program Files" / "Quorble" / "mui.0413.dll", cut);
    // This pack is valid and lies beside the root, so only its place can be the reason to refuse
    // it.
    writeBytes(root().parent_path() / (root().filename().string() + "-outside.dll"), data_test::sampleContainer());

    // For a root folder named abc this gives \..\abc-outside.dll, which climbs one level up and
    // names the file just written.
    const std::u16string outside = u"\\..\\" + std::u16string(root().filename().u16string()) + u"-outside.dll";
    // The bare name matches a valid pack in the Quorble folder but nothing in the root itself. Of
    // the full paths, 0419 was never written, 040C is no container, 0410 is a folder and 0413 is
    // cut in half.
    const std::u16string refused[] = {
        u"mui.0407.dll",  // a bare name is taken from the root, never from a search path
        u"\\Program Files\\Quorble\\mui.0419.dll",
        u"\\Program Files\\Quorble\\mui.040C.dll",
        u"\\Program Files\\Quorble\\mui.0410.dll",
        u"\\Program Files\\Quorble\\mui.0413.dll",
        outside,
        u"",
    };
    for (const auto& path : refused) {
        plat::Module* pack = plat::loadLibrary(path);
        EXPECT_EQ(pack, nullptr) << std::string(path.begin(), path.end());
        plat::freeLibrary(pack);
    }
}

TEST_F(LanguagePackTest, PacksAreIndependentOfEachOther) {
    writeBytes(root() / "mui.0407.dll", data_test::sampleContainer(u"Spiel"));
    writeBytes(root() / "mui.040C.dll", data_test::sampleContainer(u"Jeu"));
    plat::Module* german = plat::loadLibrary(u"\\mui.0407.dll");
    plat::Module* french = plat::loadLibrary(u"\\mui.040C.dll");
    ASSERT_NE(german, nullptr);
    ASSERT_NE(french, nullptr);
    // Freed before the other pack is read, so storage shared between the two would show up in the
    // lookup below.
    plat::freeLibrary(german);
    std::u16string text;
    ASSERT_TRUE(plat::loadString(french, 40003, text));
    EXPECT_EQ(text, u"Jeu");
    plat::freeLibrary(french);
}

}  // namespace
