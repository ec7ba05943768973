// The rising "+N" score texts: the list, its ageing, and their flicker-free drawing through the board surface.
#include "render/popups.h"

#include <algorithm>

#include "game/game.h"
#include "render/glyphs.h"
#include "render/play_area.h"

namespace {

using render::BoardPixels;

constexpr std::int32_t TextHeight = 10;
constexpr std::int32_t LastAgeWithText = 14;  // drawn at age 15 without text, which erases the last one
constexpr std::int32_t AgeRemoved = 16;

// The top of the text now: it rises 2 pixels a tick.
std::int32_t textTop(const ScorePopup& popup) { return popup.y - 2 * popup.age; }

}  // namespace

PopupCellRange popupCellRange(const ScorePopup& popup) {
    const std::int32_t top = textTop(popup);
    // One cell beyond the text on every side also covers where the text stood a tick ago, 2 pixels lower.
    PopupCellRange range{popup.x / CellSize - 1, (popup.x + popup.width) / CellSize + 1, top / CellSize - 1,
                         (top + TextHeight + 1) / CellSize + 1};
    if (range.firstCol < 0) range.firstCol = 0;
    if (range.firstRow < 0) range.firstRow = 0;
    if (range.lastCol >= Board::Cols) range.lastCol = Board::Cols - 1;
    if (range.lastRow >= Board::Rows) range.lastRow = Board::Rows - 1;
    return range;
}

void drawPopupPass(Game& game, plat::Dc* dc) {
    plat::Dc* surface = plat::createMemoryDc(dc);
    plat::selectBitmap(surface, game.hbmBoard);
    plat::bitBlt(surface, 0, 0, BoardPixels, BoardPixels, nullptr, 0, 0, plat::Rop::Blackness);

    const std::int32_t count = std::clamp(game.popupCount, 0, PopupCapacity);
    for (std::int32_t i = 0; i < count; ++i) {
        const PopupCellRange range = popupCellRange(game.popups[i]);
        for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            for (std::int32_t col = range.firstCol; col <= range.lastCol; ++col) {
                game.drawCell(surface, col, row);
                game.animAt(col, row).redraw = 0;
            }
        }
    }

    if (theDigitFonts) {
        for (std::int32_t i = 0; i < count; ++i) {
            const ScorePopup& popup = game.popups[i];
            if (popup.age <= LastAgeWithText) {
                digitFonts().drawPlus(surface, popup.x, textTop(popup), popup.width, popup.points);
            }
        }
    }

    // Each cell copies only what drawCell painted for it, so nothing around the cells is disturbed.
    for (std::int32_t i = 0; i < count; ++i) {
        const PopupCellRange range = popupCellRange(game.popups[i]);
        for (std::int32_t row = range.firstRow; row <= range.lastRow; ++row) {
            for (std::int32_t col = range.firstCol; col <= range.lastCol; ++col) {
                const CellAnim& anim = game.animAt(col, row);
                const std::int32_t width =
                    game.board.cellAt(col + 1, row) < 0 ? col * CellSize - anim.x + CellSize : CellSize;
                const std::int32_t top = game.board.cellAt(col, row - 1) < 0 ? row * CellSize : anim.y + anim.crop;
                plat::bitBlt(dc, anim.x, top, width, anim.y + CellSize - top, surface, anim.x, top);
            }
        }
    }
    plat::deleteDc(surface);
}

void Game::pushPopup(std::int32_t points) {
    if (popupCount >= PopupCapacity) {
        return;
    }
    ScorePopup& popup = popups[popupCount];
    popup.width = 9 * static_cast<std::int32_t>(formatGlyphText(points, true).size());
    // The text is centred on the tapped cell's left edge.
    popup.x = selCol * CellSize - popup.width / 2;
    popup.y = selRow * CellSize;
    popup.points = points;
    popup.age = 0;
    popupCount += 1;
}

void Game::removePopup(std::int32_t i) {
    if (i < 0 || i >= popupCount) {
        return;
    }
    for (std::int32_t j = i; j + 1 < popupCount; ++j) {
        popups[j] = popups[j + 1];
    }
    popupCount -= 1;
}

void Game::agePopups() {
    // The entry that moves into place i after a removal is not aged again in this pass.
    for (std::int32_t i = 0; i < popupCount; ++i) {
        popups[i].age += 1;
        if (popups[i].age >= AgeRemoved) {
            removePopup(i);
        }
    }
}
