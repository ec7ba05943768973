// The bubble sprite strips and the pictures decoded once at start-up (strips, title and pressed buttons).
#include "render/sprite.h"

#include "game/game.h"
#include "render/image_loader.h"

namespace {

constexpr std::int32_t FrameSize = 24;
constexpr std::uint32_t ImageFirstStrip = 148;  // the strips of cell values 0 to 6 follow in order
constexpr std::uint32_t ImageTitle = 147;
constexpr std::uint32_t ImageTitleRightDown = 172;
constexpr std::uint32_t ImageTitleLeftDown = 171;

}  // namespace

BubbleSprite::~BubbleSprite() {
    if (hdcStrip != nullptr) {
        plat::deleteDc(hdcStrip);
    }
    if (hbmStrip != nullptr) {
        plat::deleteBitmap(hbmStrip);
    }
}

bool BubbleSprite::load(std::int32_t id) {
    // A second load replaces the strip rather than leaking the first one.
    if (hdcStrip != nullptr) {
        plat::deleteDc(hdcStrip);
        hdcStrip = nullptr;
    }
    if (hbmStrip != nullptr) {
        plat::deleteBitmap(hbmStrip);
        hbmStrip = nullptr;
    }

    plat::Dc* screen = plat::getScreenDc();
    hdcStrip = plat::createMemoryDc(screen);
    plat::releaseDc(nullptr, screen);

    ImageLoader loader;
    loader.loadImage(hdcStrip, static_cast<std::uint32_t>(id), plat::ResType::Image, appInstance);
    hbmStrip = loader.hbm;
    if (hbmStrip == nullptr) {
        return false;
    }
    plat::selectBitmap(hdcStrip, hbmStrip);
    return true;
}

void BubbleSprite::draw(plat::Dc* dc, std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t crop) const {
    if (hdcStrip == nullptr) {
        return;
    }
    // One opaque copy: the strip's black background paints the rest of the square.
    plat::bitBlt(dc, x, y + crop, FrameSize, FrameSize - crop, hdcStrip, 0, frame * FrameSize + crop);
}

bool Game::loadSprites() {
    for (std::uint32_t i = 0; i < 7; ++i) {
        if (!sprites[i].load(static_cast<std::int32_t>(ImageFirstStrip + i))) {
            return false;
        }
    }

    plat::Dc* screen = plat::getScreenDc();
    plat::Dc* reference = plat::createMemoryDc(screen);
    hbmTitle = decodePicture(reference, ImageTitle, appInstance);
    hbmTitleRightDown = decodePicture(reference, ImageTitleRightDown, appInstance);
    hbmTitleLeftDown = decodePicture(reference, ImageTitleLeftDown, appInstance);
    plat::deleteDc(reference);
    plat::releaseDc(nullptr, screen);
    return true;
}
