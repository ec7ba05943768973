// Damaged compiled resources: every truncation and byte flip is refused or stays within its bytes.
#include <gtest/gtest.h>

#include "platform/data/byte_io.h"
#include "platform/data/resource_format.h"
#include "platform/resources.h"
#include "sample_resources.h"

namespace {

using plat::ResType;

// Every lookup a caller can make, on every id the sample uses and one it does not.
void exerciseLookups(const plat::Module* module) {
    const std::uint32_t ids[] = {1, 106, 107, 127, 177, 40003, 40009, 65535};
    std::u16string text;
    std::vector<plat::Accelerator> keys;
    std::vector<plat::MenuItemTemplate> menu;
    plat::DialogTemplate dialog;
    for (std::uint32_t id : ids) {
        for (std::uint16_t type = 1; type <= 9; ++type) {
            const auto bytes = plat::findResource(module, static_cast<ResType>(type), id);
            std::size_t sum = 0;
            for (std::uint8_t b : bytes) sum += b;  // reads every byte, so a bad range shows under ASan
            (void)sum;
        }
        plat::loadString(module, id, text);
        plat::loadAccelerators(module, id, keys);
        plat::loadMenuTemplate(module, id, menu);
        plat::loadDialogTemplate(module, id, dialog);
    }
}

// Whether the bytes open as a module (which is freed again at once).
bool opens(std::vector<std::uint8_t> bytes) {
    plat::Module* module = plat::moduleFromBytes(std::move(bytes));
    plat::freeLibrary(module);
    return module != nullptr;
}

void setFileSize(std::vector<std::uint8_t>& bytes) {
    const auto size = static_cast<std::uint32_t>(bytes.size());
    for (std::size_t i = 0; i < 4 && 12 + i < bytes.size(); ++i) bytes[12 + i] = static_cast<std::uint8_t>(size >> (8 * i));
}

TEST(ResourceDamage, EveryTruncationIsRefused) {
    const auto valid = data_test::sampleContainer();
    ASSERT_TRUE(opens(valid));
    for (std::size_t length = 0; length < valid.size(); ++length) {
        std::vector<std::uint8_t> cut(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(opens(cut)) << length;
        // Even with the size field made to agree, a table that points past the end is refused.
        setFileSize(cut);
        plat::Module* module = plat::moduleFromBytes(cut);
        exerciseLookups(module);
        plat::freeLibrary(module);
    }
}

TEST(ResourceDamage, FlippedBytesAreRefusedOrStayInBounds) {
    const auto valid = data_test::sampleContainer();
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        for (std::uint8_t mask : std::vector<std::uint8_t>{0x01, 0x10, 0x80, 0xFF}) {
            auto damaged = valid;
            damaged[i] ^= mask;
            plat::Module* module = plat::moduleFromBytes(damaged);
            if (module != nullptr) ++accepted;
            exerciseLookups(module);
            plat::freeLibrary(module);
        }
    }
    // Flips in the resources' own bytes keep the container valid; the parsers above then met them.
    EXPECT_GT(accepted, 0u);
}

TEST(ResourceDamage, TableFieldsThatLieAreRefused) {
    const auto valid = data_test::sampleContainer();
    const auto entries = plat::resfmt::readContainer(valid);
    ASSERT_TRUE(entries);
    const auto patched = [&](std::vector<std::pair<std::size_t, std::uint32_t>> fields) {
        auto bytes = valid;
        for (const auto& [at, value] : fields) {
            for (std::size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        return opens(bytes);
    };
    const auto patch = [&](std::size_t at, std::uint32_t value) { return patched({{at, value}}); };
    constexpr std::size_t entry0 = plat::resfmt::HeaderSize;
    EXPECT_TRUE(patched({}));
    EXPECT_FALSE(patch(8, 0xFFFFFFFF));  // entry count
    EXPECT_FALSE(patch(entry0 + 8, 0xFFFFFFF0));  // offset far past the end
    EXPECT_FALSE(patch(entry0 + 8, 0));  // offset inside the header
    EXPECT_FALSE(patch(entry0 + 12, 0xFFFFFFFF));  // size wrapping around
    EXPECT_FALSE(patch(entry0 + 4, 0));  // id 0
    EXPECT_FALSE(patch(entry0 + 4, 70000));  // id out of range
    // A second entry equal to the first, and one out of order.
    EXPECT_FALSE(patched({{entry0 + 16, entries->front().type}, {entry0 + 16 + 4, entries->front().id}}));
    EXPECT_FALSE(patched({{entry0 + 16, entries->front().type}, {entry0 + 16 + 4, entries->front().id - 1}}));
    EXPECT_FALSE(patch(entry0, 42));  // unknown type
    EXPECT_FALSE(patch(4, 2));  // another version
}

// Builds a resource of one type into an otherwise valid container.
plat::Module* moduleWith(ResType type, std::vector<std::uint8_t> data) {
    return plat::moduleFromBytes(plat::resfmt::writeContainer({{static_cast<std::uint16_t>(type), 5, std::move(data)}}));
}

TEST(ResourceDamage, TruncatedTemplatesAreRefused) {
    plat::DialogTemplate d;
    d.caption = u"Quorble Help";
    d.controls.resize(3);
    d.controls[1].text = u"Good Luck!";
    std::vector<plat::MenuItemTemplate> menu(2);
    menu[0].kind = plat::MenuItemTemplate::Kind::Popup;
    menu[0].children.resize(2);
    menu[0].children[1].text = u"Exit";
    std::vector<plat::Accelerator> keys(2);
    std::vector<std::uint8_t> oddString = {'a', 0, 'b'};

    struct Case {
        ResType type;
        std::vector<std::uint8_t> full;
    };
    const Case cases[] = {{ResType::Dialog, plat::resfmt::encodeDialog(d)},
                          {ResType::Menu, plat::resfmt::encodeMenu(menu)},
                          {ResType::Accelerators, plat::resfmt::encodeAccelerators(keys)}};
    for (const auto& c : cases) {
        for (std::size_t length = 0; length <= c.full.size(); ++length) {
            auto data = c.full;
            data.resize(length);
            plat::Module* module = moduleWith(c.type, data);
            ASSERT_NE(module, nullptr);
            plat::DialogTemplate dialog;
            std::vector<plat::MenuItemTemplate> items;
            std::vector<plat::Accelerator> table;
            const bool loaded = plat::loadDialogTemplate(module, 5, dialog) || plat::loadMenuTemplate(module, 5, items) ||
                                plat::loadAccelerators(module, 5, table);
            EXPECT_EQ(loaded, length == c.full.size()) << int(c.type) << " " << length;
            plat::freeLibrary(module);
        }
    }
    plat::Module* odd = moduleWith(ResType::String, oddString);
    std::u16string text = u"kept";
    EXPECT_FALSE(plat::loadString(odd, 5, text));
    EXPECT_EQ(text, u"kept");
    plat::freeLibrary(odd);
}

TEST(ResourceDamage, DeepAndOversizedMenusAreRefused) {
    // Ten thousand nested pop-ups must not recurse ten thousand deep.
    plat::bytes::Writer deep;
    for (int i = 0; i < 10000; ++i) {
        deep.u16(1);
        deep.u8(static_cast<std::uint8_t>(plat::MenuItemTemplate::Kind::Popup));
        deep.u8(0);
        deep.u16(0);
        deep.u16(0);
    }
    deep.u16(0);  // A count of 65535 items with the bytes of one.
    plat::bytes::Writer wide;
    wide.u16(0xFFFF);
    wide.u32(0);
    wide.u16(0);

    for (auto* data : {&deep, &wide}) {
        plat::Module* module = moduleWith(ResType::Menu, data->bytes());
        std::vector<plat::MenuItemTemplate> items;
        EXPECT_FALSE(plat::loadMenuTemplate(module, 5, items));
        EXPECT_TRUE(items.empty());
        plat::freeLibrary(module);
    }
}

}  // namespace
