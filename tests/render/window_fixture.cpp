// The render tests' device rig: resources, a window and a loaded Game.
#include "window_fixture.h"

#include <gtest/gtest.h>

#include "platform/core/test_device.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "render/image_loader.h"
#include "res/resources.h"

namespace render_test {
namespace {

// Adds no drawing or handling of its own, so that what a capture shows comes from the calls in the
// test.
plat::LResult rigProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    return plat::defWindowProc(window, message, wParam, lParam);
}

}  // namespace

// Copies the window through a memory context. The bitmap is deselected before that context is
// deleted, so it can be returned whole.
plat::Bitmap WindowRig::capture() const {
    plat::Bitmap copy(240, 268);
    plat::Dc* source = plat::getWindowDc(window);
    plat::Dc* memory = plat::createMemoryDc(source);
    plat::selectBitmap(memory, &copy);
    plat::bitBlt(memory, 0, 0, 240, 268, source, 0, 0);
    plat::selectBitmap(memory, nullptr);
    plat::deleteDc(memory);
    plat::releaseDc(window, source);
    return copy;
}

int withWindow(const std::function<void(WindowRig&)>& body) {
    plat::setAppModuleBytes(quorbleResources());
    plat::test::TestDevice device;
    return device.run([&] {
        appInstance = plat::appModule();
        // Sounds logged by an earlier test would otherwise appear in this one's cues.
        plat::clearSoundLog();
        theDigitFonts.emplace();
        // EXPECT is used for the setup because an ASSERT returns without a value, which this
        // lambda, returning int, cannot do.
        EXPECT_TRUE(digitFonts().load());
        {
            // The inner block ends the Game's life before the digit fonts are reset below.
            Game game;
            EXPECT_TRUE(game.loadSprites());
            EXPECT_TRUE(game.scoreBar.load());
            plat::registerClass({u"RenderRig", 0, rigProc, appInstance, 0, true});
            game.hwndGame = plat::createWindow(u"RenderRig", u"Quorble", plat::StylePopup | plat::StyleVisible, 0,
                                               26, 240, 268, nullptr, nullptr);
            EXPECT_NE(game.hwndGame, nullptr);
            // Ten cells of 24 pixels each way, without the 28 rows of the score bar.
            game.hbmBoard = plat::createCompatibleBitmap(nullptr, 240, 240);
            WindowRig rig{game, game.hwndGame};
            body(rig);
            plat::destroyWindow(game.hwndGame);
        }
        theDigitFonts.reset();
        return 0;
    });
}

// The bitmap outlives the local loader. The load's result is not looked at here, so callers check
// the pointer.
plat::Bitmap* decodeResourceImage(std::uint32_t id) {
    ImageLoader loader;
    loader.loadImage(nullptr, id, plat::ResType::Image, plat::appModule());
    return loader.hbm;
}

// Compares exact 16-bit values without clipping; both rectangles must lie inside their bitmaps.
bool sameAs(const plat::Bitmap& shown, std::int32_t x, std::int32_t y, const plat::Bitmap& picture, std::int32_t sx,
            std::int32_t sy, std::int32_t width, std::int32_t height) {
    for (std::int32_t row = 0; row < height; ++row) {
        for (std::int32_t col = 0; col < width; ++col) {
            if (shown.row(y + row)[x + col] != picture.row(sy + row)[sx + col]) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace render_test
