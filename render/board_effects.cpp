// Effects that run to completion in one call: selection frame, swap, level-start wipe, game-over overlay.
#include "render/board_effects.h"

#include <cstdlib>

#include "game/game.h"
#include "render/image_loader.h"
#include "render/play_area.h"

namespace {

using render::BoardPixels;
using render::PlayHeight;
using render::PlayWidth;
using render::Yellow;

constexpr plat::Colour OverlayTransparent = 0xFE00FF;  // red 255, green 0, blue 254
constexpr std::uint32_t ImageGameOver = 127;
constexpr std::uint32_t SwapPauseMs = 5;
constexpr std::uint32_t WipePauseMs = 10;
constexpr std::int32_t SwapOutFrames = 25;   // k = 0 .. 24
constexpr std::int32_t SwapBackFirst = 25;   // m = 25 .. 0: the way back starts one pixel past the exchange

// A bubble of `value` at rest at (x, y); a value with no strip (an empty cell) is a black square.
void drawBubble(Game& game, plat::Dc* dc, std::int32_t value, plat::Point at, std::int32_t frame) {
    if (value >= 0 && value < static_cast<std::int32_t>(std::size(game.sprites))) {
        game.sprites[value].draw(dc, at.x, at.y, frame, 0);
    } else {
        plat::fillBlack(dc, {at.x, at.y, at.x + CellSize, at.y + CellSize});
    }
}

plat::Rect cellSquare(std::int32_t col, std::int32_t row) {
    return {col * CellSize, row * CellSize, col * CellSize + CellSize, row * CellSize + CellSize};
}

}  // namespace

std::vector<SwapFrame> swapFrames(std::int32_t result, std::int32_t c1, std::int32_t r1, std::int32_t c2,
                                  std::int32_t r2) {
    const std::int32_t dx = c2 - c1;
    const std::int32_t dy = r2 - r1;
    std::vector<SwapFrame> frames;
    if ((result != 1 && result != 2) || std::abs(dx) + std::abs(dy) != 1) {
        return frames;
    }
    const auto at = [&](std::int32_t col, std::int32_t row, std::int32_t step) {
        return plat::Point{col * CellSize + step * dx, row * CellSize + step * dy};
    };
    // Out: each bubble moves a pixel a frame towards the other's square; B is drawn over A.
    for (std::int32_t k = 0; k < SwapOutFrames; ++k) {
        frames.push_back({at(c1, r1, k), at(c2, r2, -k), true});
    }
    if (result == 1) {
        // Back home, now with A drawn over B.
        for (std::int32_t m = SwapBackFirst; m >= 0; --m) {
            frames.push_back({at(c1, r1, m), at(c2, r2, -m), false});
        }
    }
    return frames;
}

WipeDirections wipeDirections(std::int32_t drawX, std::int32_t drawY) {
    // Thirds of the generator's range: -1, 0, +1 (integer division truncates toward zero).
    const auto direction = [](std::int32_t r) { return (3 * r - 3) / Random::MaxDraw - 1; };
    WipeDirections dirs{direction(drawX), direction(drawY)};
    if (dirs.x == 0 && dirs.y == 0) {
        dirs = {1, 1};
    }
    return dirs;
}

std::int32_t wipeFrame(WipeDirections dirs, std::int32_t t, std::int32_t col, std::int32_t row) {
    // The wave starts at the corner or edge its directions point away from.
    const std::int32_t start = (dirs.x < 0 ? 9 : 0) + (dirs.y < 0 ? 9 : 0);
    const std::int32_t phase = start + t + col * dirs.x + row * dirs.y;
    if (phase < 0 || phase >= static_cast<std::int32_t>(WipeRamp.size())) {
        return -1;
    }
    return WipeRamp[static_cast<std::size_t>(phase)];
}

void Game::drawSelectionFrame(plat::Dc* dc) {
    plat::Pen* pen = plat::createSolidPen(0, Yellow);
    plat::Pen* previous = plat::selectPen(dc, pen);
    const std::int32_t x0 = selCol * CellSize;
    const std::int32_t y0 = selRow * CellSize;
    // The outermost ring of the cell's own square, so redrawing the cell removes it.
    const plat::Point ring[] = {{x0, y0}, {x0 + 23, y0}, {x0 + 23, y0 + 23}, {x0, y0 + 23}, {x0, y0}};
    plat::polyline(dc, ring, 5);
    plat::selectPen(dc, previous);
    plat::deletePen(pen);
}

void Game::animateSwap(std::int32_t result, std::int32_t c1, std::int32_t r1, std::int32_t c2, std::int32_t r2) {
    const std::vector<SwapFrame> frames = swapFrames(result, c1, r1, c2, r2);
    if (!frames.empty()) {
        const std::int32_t a = board.cellAt(c1, r1);
        const std::int32_t b = board.cellAt(c2, r2);
        const plat::Rect u = plat::unionRect(cellSquare(c1, r1), cellSquare(c2, r2));

        plat::Dc* window = plat::getWindowDc(hwndGame);
        // A scratch surface of its own: the popup pass may use the board surface during the pauses.
        plat::Dc* scratch = plat::createMemoryDc(window);
        plat::Bitmap* surface = plat::createCompatibleBitmap(window, BoardPixels, BoardPixels);
        plat::selectBitmap(scratch, surface);

        playSound(result == 2 ? SoundSwap : SoundSwapBack);
        for (const SwapFrame& frame : frames) {
            if (frame.aFirst) {
                drawBubble(*this, scratch, a, frame.a, 0);
                drawBubble(*this, scratch, b, frame.b, 0);
            } else {
                drawBubble(*this, scratch, b, frame.b, 0);
                drawBubble(*this, scratch, a, frame.a, 0);
            }
            plat::bitBlt(window, u.left, u.top, u.width(), u.height(), scratch, u.left, u.top);
            pauseUnlocked(SwapPauseMs);
        }
        if (result == 2) {
            // The last frame already shows the exchanged bubbles at home in their new cells.
            board.swapCells(c1, r1, c2, r2);
        }

        plat::deleteDc(scratch);
        plat::deleteBitmap(surface);
        plat::releaseDc(hwndGame, window);
    }
    selCol = -1;
    selRow = -1;
}

void Game::levelStartWipe() {
    plat::Dc* window = plat::getWindowDc(hwndGame);
    // The score bar goes black too, until the next repaint.
    plat::fillBlack(window, {0, 0, PlayWidth, PlayHeight});

    const std::int32_t drawX = sideRandom().next();
    const std::int32_t drawY = sideRandom().next();
    const WipeDirections dirs = wipeDirections(drawX, drawY);

    for (std::int32_t t = WipeFirstT; t >= WipeLastT; --t) {
        for (std::int32_t col = 0; col < Board::Cols; ++col) {
            for (std::int32_t row = 0; row < Board::Rows; ++row) {
                const std::int32_t frame = wipeFrame(dirs, t, col, row);
                if (frame >= 0) {
                    drawBubble(*this, window, board.cellAt(col, row), {col * CellSize, row * CellSize}, frame);
                }
            }
        }
        // Frames with no cell in phase still pause, so every wave lasts as long.
        pauseUnlocked(WipePauseMs);
    }
    plat::releaseDc(hwndGame, window);
}

void Game::redrawAllWithOverlay() {
    popupCount = 0;
    plat::Dc* window = plat::getWindowDc(hwndGame);
    ImageLoader loader;
    loader.loadImage(window, ImageGameOver, plat::ResType::Image, appInstance);

    // The picture's magenta background is transparent, so the board shows around the face and the words.
    plat::ImageList* overlay = plat::createImageList(PlayWidth, PlayHeight, true, 1, 0);
    plat::addToImageList(overlay, loader.hbm, OverlayTransparent);

    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            CellAnim& anim = animAt(col, row);
            anim.frame = 0;
            anim.x = col * CellSize;
            anim.y = row * CellSize;
            anim.crop = 0;
            drawCell(window, col, row);
        }
    }
    plat::drawImageListItem(overlay, 0, window, 0, 0);
    // The bar covers the picture's bottom 28 rows.
    scoreBar.draw(window);

    plat::releaseDc(hwndGame, window);
    plat::destroyImageList(overlay);
    if (loader.hbm != nullptr) {
        plat::deleteBitmap(loader.hbm);
    }
}
