// The score bar below the board: the level's progress and the total in the panel at its right end.
#include "render/score_bar.h"

#include "game/game.h"
#include "render/image_loader.h"

namespace {

constexpr std::uint32_t ImageBarEmpty = 160;
constexpr std::uint32_t ImageBarFull = 161;

constexpr std::int32_t BarTop = 240;
constexpr std::int32_t BarWidth = 240;
constexpr std::int32_t BarHeight = 28;
constexpr std::int32_t FillStart = 4;     // columns of the full picture that are always shown
constexpr std::int32_t FillLength = 183;  // columns from FillStart to the panel
constexpr std::int32_t PanelLeft = 187;
constexpr std::int32_t PanelWidth = BarWidth - PanelLeft;  // 53

}  // namespace

std::int32_t scoreBarFill(std::int32_t target, std::int32_t barPoints) {
    if (target < 1) {
        return 0;
    }
    // Widened so that a huge score cannot overflow the product.
    const std::int64_t fill = std::int64_t{barPoints} * FillLength / target + FillStart;
    return fill > BarWidth ? BarWidth : static_cast<std::int32_t>(fill);
}

ScoreBar::~ScoreBar() {
    if (hbmFull != nullptr) {
        plat::deleteBitmap(hbmFull);
    }
    if (hbmEmpty != nullptr) {
        plat::deleteBitmap(hbmEmpty);
    }
}

bool ScoreBar::load() {
    plat::Dc* screen = plat::getScreenDc();
    plat::Dc* reference = plat::createMemoryDc(screen);
    // Each picture gets a loader of its own: a missing one must stay null, not repeat the other's handle.
    hbmEmpty = decodePicture(reference, ImageBarEmpty, appInstance);
    hbmFull = decodePicture(reference, ImageBarFull, appInstance);
    plat::deleteDc(reference);
    plat::releaseDc(nullptr, screen);
    return hbmEmpty != nullptr && hbmFull != nullptr;
}

void ScoreBar::draw(plat::Dc* dc) const {
    const std::int32_t fill = scoreBarFill(target, barPoints);

    plat::Dc* pictures = plat::createMemoryDc(dc);
    plat::selectBitmap(pictures, hbmFull);
    plat::bitBlt(dc, 0, BarTop, fill, BarHeight, pictures, 0, 0);
    plat::selectBitmap(pictures, hbmEmpty);
    if (fill < PanelLeft) {
        plat::bitBlt(dc, fill, BarTop, PanelLeft - fill, BarHeight, pictures, fill, 0);
    }

    // The panel is composed off-screen so the changing number never flickers.
    plat::Dc* panel = plat::createMemoryDc(dc);
    plat::Bitmap* scratch = plat::createCompatibleBitmap(dc, PanelWidth, BarHeight);
    plat::selectBitmap(panel, scratch);
    plat::bitBlt(panel, 0, 0, PanelWidth, BarHeight, pictures, PanelLeft, 0);
    if (theDigitFonts) {
        digitFonts().drawSmall(panel, 3, 8, 47, shownTotal);
    }
    plat::bitBlt(dc, PanelLeft, BarTop, PanelWidth, BarHeight, panel, 0, 0);

    plat::deleteDc(panel);
    plat::deleteBitmap(scratch);
    plat::deleteDc(pictures);
}
