// Picture decoding and the start-up loads: supplier pieces, found, missing and damaged pictures, missing strips.
#include <algorithm>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "game/game.h"
#include "platform/data/resource_format.h"
#include "platform/resources.h"
#include "render/image_loader.h"
#include "res/resources.h"

namespace {

// Follows pictures from resource bytes to finished bitmaps: the supplier that hands out bytes in
// pieces, the decoding of one picture, then the start-up loads of sprites, score bar and digits.
// The start-up loads take no module argument and look in the global appInstance. Their tests
// therefore first build a ResourceModule, which installs a container with chosen pictures removed
// and puts the previous module back when destroyed. It has to be constructed before the load and
// outlive it.
TEST(SupplyBytes, HandsOutFullPiecesThenTheRemainderThenNothing) {
    std::vector<std::uint8_t> bytes(5991);
    // The values wrap from 255 to 0, so byte i holds i mod 256 and a piece shifted by one byte
    // fails the comparison below.
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{0});
    ResourceReader reader;
    reader.data = bytes.data();
    reader.size = 5991;

    std::vector<std::uint8_t> received;
    std::vector<std::uint32_t> pieces;
    std::uint8_t buffer[1024];
    // Eight calls are two more than the data needs: 5 x 1024 = 5120 bytes, then 871, then two
    // calls that return 0 and leave the position at 5991.
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t n = supplyBytes(buffer, sizeof buffer, &reader);
        pieces.push_back(n);
        received.insert(received.end(), buffer, buffer + n);
    }
    EXPECT_EQ(pieces, (std::vector<std::uint32_t>{1024, 1024, 1024, 1024, 1024, 871, 0, 0}));
    EXPECT_EQ(received, bytes);
    EXPECT_EQ(reader.readPos, 5991);
}

TEST(SupplyBytes, NeverReadsPastTheResource) {
    std::vector<std::uint8_t> bytes(100, 7);
    std::vector<std::uint8_t> buffer(4096, 0);
    ResourceReader reader;
    reader.data = bytes.data();
    reader.size = 100;
    // 40 bytes remain from position 60. The sum 60 + 0xFFFFFFF0 comes to 44 in 32 bits, which a
    // check on the sum would take for a position inside the data.
    reader.readPos = 60;
    // A request so large that readPos + maximum wraps around in 32 bits.
    EXPECT_EQ(supplyBytes(buffer.data(), 0xFFFFFFF0u, &reader), 40u);
    EXPECT_EQ(supplyBytes(buffer.data(), 0xFFFFFFF0u, &reader), 0u);

    EXPECT_EQ(supplyBytes(buffer.data(), 10, nullptr), 0u);
    // A position outside the data counts as nothing left. 100 - 150 is -50, which would become a
    // huge count if taken as unsigned.
    ResourceReader broken;
    broken.data = bytes.data();
    broken.size = 100;
    broken.readPos = 150;
    EXPECT_EQ(supplyBytes(buffer.data(), 10, &broken), 0u);
    broken.readPos = -5;
    EXPECT_EQ(supplyBytes(buffer.data(), 10, &broken), 0u);
}

// The program's resources with some taken out or replaced, as a module of their own.
class ResourceModule {
public:
    // Copies every entry except the listed pictures, appends extra, and installs the new container
    // as appInstance.
    explicit ResourceModule(const std::vector<std::uint32_t>& removeImages,
                            const std::vector<plat::resfmt::Resource>& extra = {}) {
        const auto compiled = quorbleResources();
        const auto entries = plat::resfmt::readContainer(compiled);
        std::vector<plat::resfmt::Resource> resources;
        for (const plat::resfmt::Entry& entry : *entries) {
            // Ids are matched only within these two types, so a resource of another type with the
            // same id is kept.
            const bool image = entry.type == static_cast<std::uint16_t>(plat::ResType::Image) ||
                               entry.type == static_cast<std::uint16_t>(plat::ResType::Bitmap);
            if (image && std::count(removeImages.begin(), removeImages.end(), entry.id) != 0) {
                continue;
            }
            // An entry holds an offset and a size, not the bytes, so they are copied out of
            // compiled here.
            const auto* begin = compiled.data() + entry.offset;
            resources.push_back({entry.type, entry.id, std::vector<std::uint8_t>(begin, begin + entry.size)});
        }
        resources.insert(resources.end(), extra.begin(), extra.end());
        module_ = plat::moduleFromBytes(plat::resfmt::writeContainer(std::move(resources)));
        // The previous module is remembered before it is replaced. Instances can therefore be
        // nested, as long as they are destroyed in reverse order, which scoping ensures.
        previous_ = appInstance;
        appInstance = module_;
    }
    ~ResourceModule() {
        // Restored before the module is freed, so appInstance does not point at a freed module.
        appInstance = previous_;
        plat::freeLibrary(module_);
    }
    // A copy would free module_ a second time.
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;

    plat::Module* get() const { return module_; }

private:
    plat::Module* module_ = nullptr;
    plat::Module* previous_ = nullptr;
};

// Reads from whatever module is installed at the time of the call, and returns a copy that does
// not depend on it afterwards.
std::vector<std::uint8_t> imageBytes(std::uint32_t id) {
    const auto bytes = plat::findResource(appInstance, plat::ResType::Image, id);
    return {bytes.begin(), bytes.end()};
}

TEST(LoadImage, DecodesAFoundPictureAndGivesItsSize) {
    ResourceModule module({});
    ImageLoader loader;
    EXPECT_TRUE(loader.loadImage(nullptr, 148, plat::ResType::Image, module.get()));
    ASSERT_NE(loader.hbm, nullptr);
    EXPECT_EQ(loader.width, 24);
    EXPECT_EQ(loader.height, 480);
    plat::Bitmap* strip = loader.hbm;

    // One loader serves several loads, each replacing hbm; the caller owns every bitmap.
    EXPECT_TRUE(loader.loadImage(nullptr, 147, plat::ResType::Image, module.get()));
    // The first bitmap is still alive here, so its address cannot have been reused and a different
    // pointer proves a new bitmap.
    EXPECT_NE(loader.hbm, strip);
    EXPECT_EQ(loader.width, 240);
    EXPECT_EQ(loader.height, 268);
    plat::deleteBitmap(strip);
    plat::deleteBitmap(loader.hbm);
}

TEST(LoadImage, MissingPictureReturnsFalseAndLeavesNoBitmap) {
    ResourceModule module({});
    ImageLoader loader;
    EXPECT_FALSE(loader.loadImage(nullptr, 999, plat::ResType::Image, module.get()));
    EXPECT_EQ(loader.hbm, nullptr);
    // Id 148 exists in the module, so only the null module can make this load fail.
    EXPECT_FALSE(loader.loadImage(nullptr, 148, plat::ResType::Image, nullptr));
    EXPECT_EQ(loader.hbm, nullptr);
}

TEST(LoadImage, DamagedPictureIsFoundButGivesNoBitmap) {
    // Needed first, because imageBytes reads picture 148 through the appInstance this sets.
    ResourceModule real({});
    std::vector<std::uint8_t> truncated = imageBytes(148);
    // Ensures that at least 100 bytes remain after halving, so the picture breaks off part way
    // instead of being nearly empty.
    ASSERT_GT(truncated.size(), 200u);
    truncated.resize(truncated.size() / 2);
    const std::uint16_t image = static_cast<std::uint16_t>(plat::ResType::Image);
    // Three kinds of damage: a picture cut in half, text with no picture signature, and a GIF
    // signature with nothing after it.
    ResourceModule module({}, {{image, 500, truncated}, {image, 501, {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i'}},
                               {image, 502, {'G', 'I', 'F', '8', '9', 'a'}}});
    for (std::uint32_t id : {500u, 501u, 502u}) {
        ImageLoader loader;
        // The return value tells only that the resource was found. Whether it could be decoded
        // shows in hbm alone.
        EXPECT_TRUE(loader.loadImage(nullptr, id, plat::ResType::Image, module.get())) << id;
        EXPECT_EQ(loader.hbm, nullptr) << id;
    }
}

TEST(LoadSprites, LoadsSevenStripsAndTheTitlePictures) {
    ResourceModule module({});
    Game game;
    EXPECT_TRUE(game.loadSprites());
    for (const BubbleSprite& sprite : game.sprites) {
        ASSERT_NE(sprite.hbmStrip, nullptr);
        EXPECT_EQ(sprite.hbmStrip->width, 24);
        EXPECT_EQ(sprite.hbmStrip->height, 480);
        EXPECT_EQ(sprite.hdcStrip->selected, sprite.hbmStrip);  // kept selected for the sprite's life
    }
    ASSERT_NE(game.hbmTitle, nullptr);
    EXPECT_EQ(game.hbmTitle->width, 240);
    ASSERT_NE(game.hbmTitleLeftDown, nullptr);
    EXPECT_EQ(game.hbmTitleLeftDown->width, 112);
    EXPECT_EQ(game.hbmTitleLeftDown->height, 66);
    ASSERT_NE(game.hbmTitleRightDown, nullptr);
    EXPECT_NE(game.hbmTitleRightDown, game.hbmTitleLeftDown);
}

TEST(LoadSprites, StopsAtTheFirstMissingStrip) {
    // Without picture 151 the fourth strip, index 3, cannot load.
    ResourceModule module({151});
    Game game;
    EXPECT_FALSE(game.loadSprites());
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_NE(game.sprites[i].hbmStrip, nullptr) << i;
    }
    EXPECT_EQ(game.sprites[3].hbmStrip, nullptr);
    EXPECT_NE(game.sprites[3].hdcStrip, nullptr);  // its memory context stays, empty
    for (std::int32_t i = 4; i < 7; ++i) {
        EXPECT_EQ(game.sprites[i].hdcStrip, nullptr) << i;  // never attempted
    }
    // The title comes after the strips, so a missing strip keeps it from being loaded although its
    // picture is there.
    EXPECT_EQ(game.hbmTitle, nullptr);
}

TEST(LoadSprites, AMissingTitlePictureIsNotAFailureAndBorrowsNoOtherHandle) {
    ResourceModule module({172});
    Game game;
    // Unlike a strip, this picture may be missing: the load still succeeds, and the null handle is
    // the only sign of it.
    EXPECT_TRUE(game.loadSprites());
    EXPECT_NE(game.hbmTitle, nullptr);
    EXPECT_EQ(game.hbmTitleRightDown, nullptr);
    EXPECT_NE(game.hbmTitleLeftDown, nullptr);
}

TEST(ScoreBarLoad, NeedsBothPictures) {
    {
        ResourceModule module({});
        ScoreBar bar;
        EXPECT_TRUE(bar.load());
        ASSERT_NE(bar.hbmEmpty, nullptr);
        ASSERT_NE(bar.hbmFull, nullptr);
        EXPECT_EQ(bar.hbmFull->width, 240);
        EXPECT_EQ(bar.hbmFull->height, 28);
    }
    {
        ResourceModule module({161});
        ScoreBar bar;
        // A failed load is not rolled back: the picture that was found stays in hbmEmpty.
        EXPECT_FALSE(bar.load());
        EXPECT_NE(bar.hbmEmpty, nullptr);
        EXPECT_EQ(bar.hbmFull, nullptr);  // not the empty picture's handle a second time
    }
}

struct DigitsCase {
    std::vector<std::uint32_t> removed;
    bool loads;
};

class DigitsLoad : public ::testing::TestWithParam<DigitsCase> {};

TEST_P(DigitsLoad, NeedsAllThreeSets) {
    ResourceModule module(GetParam().removed);
    DigitFonts fonts;
    EXPECT_EQ(fonts.load(), GetParam().loads);
    if (GetParam().loads) {
        ASSERT_NE(fonts.hbmBigDigits, nullptr);
        // The big set is a single bitmap of 10 glyphs, 19 columns each. The other two are image
        // lists, and the plus set has one extra glyph for the sign.
        EXPECT_EQ(fonts.hbmBigDigits->width, 190);
        EXPECT_EQ(fonts.hbmBigDigits->height, 25);
        EXPECT_EQ(plat::imageListCount(fonts.smallDigits), 10);
        EXPECT_EQ(plat::imageListCount(fonts.plusDigits), 11);
    }
}

// Each failing case removes just one picture, so each set is shown to be required by itself.
INSTANTIATE_TEST_SUITE_P(Modules, DigitsLoad,
                         ::testing::Values(DigitsCase{{}, true}, DigitsCase{{159}, false}, DigitsCase{{131}, false},
                                           DigitsCase{{141}, false}));

}  // namespace
