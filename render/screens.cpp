// The full screens over the play area: the level screen between levels, the high-score tables and the title.
#include "render/screens.h"

#include <cstdio>
#include <string>

#include "game/game.h"
#include "render/image_loader.h"
#include "render/play_area.h"
#include "render/score_bar.h"

namespace {

using render::PlayHeight;
using render::PlayWidth;
using render::Yellow;

constexpr std::uint32_t BitmapFirstMouth = 166;  // the second mouths of pictures 143, 144 and 145
constexpr plat::Point LevelNumberAt{148, 187};   // just right of the word Level in the pictures

constexpr std::uint32_t ImageScoresExtreme = 169;
constexpr std::uint32_t ImageScoresClassic = 173;
constexpr std::int32_t TableFontHeight = 14;
constexpr std::int32_t TableFontWeight = 400;

constexpr plat::Point ClassicDownAt{8, 202};
constexpr plat::Point ExtremeDownAt{122, 202};
// Both buttons share this size: the left one ends at 8 + 112 = 120, two columns short of 122, and
// 202 + 66 = 268 is exactly the bottom of the play area.
constexpr std::int32_t ButtonWidth = 112;
constexpr std::int32_t ButtonHeight = 66;

// Widens char by char, which is correct only for ASCII; the callers here pass just digits, a minus
// sign and a full stop.
std::u16string asciiToUtf16(const std::string& text) { return {text.begin(), text.end()}; }

std::u16string formatPlace(std::int32_t place) {
    // The longest 32-bit value takes 11 characters, so with the full stop and the terminator 13 of
    // the 16 are used.
    char buffer[16] = {};
    std::snprintf(buffer, sizeof buffer, "%d.", place);
    return asciiToUtf16(buffer);
}

std::u16string formatScore(std::int32_t score) {
    char buffer[16] = {};
    std::snprintf(buffer, sizeof buffer, "%d", score);
    return asciiToUtf16(buffer);
}

// A stored name up to its terminator, never beyond its slot.
std::u16string_view storedName(const char16_t (&slot)[NameLength]) {
    // A name may fill its whole slot with no terminator, so the bound is tested before the
    // character is read. The view points into the slot and copies nothing.
    std::size_t length = 0;
    while (length < std::size(slot) && slot[length] != u'\0') {
        ++length;
    }
    return {slot, length};
}

}  // namespace

// Adding 3 before the second remainder keeps k in 0 to 2 for levels below 1 too: level 4 gives 0,
// level 5 gives 1, and level 0 gives -1, then 2.
LevelMouth levelMouth(std::int32_t level) {
    // The three pictures take turns; the first level's face only opens its mouth once.
    const std::int32_t k = ((level - 1) % 3 + 3) % 3;
    switch (k) {
    case 0:
        // Tick 1 paints the whole picture, so the second mouth first shows at tick 3: a last tick
        // of 3 opens it once, 5 opens it at ticks 3 and 5.
        return {k, {100, 110, 146, 142}, level == 1 ? 3 : 5};
    case 1:
        return {k, {101, 112, 138, 144}, 3};
    default:
        return {k, {100, 105, 141, 125}, 5};
    }
}

// Each row's bottom is the next row's top; row 0 spans 84 to 101 and row 9 spans 237 to 254, still
// inside the 268-pixel play area.
ScoreTableRow scoreTableRow(std::int32_t i) {
    const std::int32_t top = 84 + 17 * i;
    const std::int32_t bottom = 101 + 17 * i;
    return {{12, top, 40, bottom}, {55, top, 160, bottom}, {165, top, 215, bottom}};
}

void Game::drawLevelScreen() {
    // Score texts still rising belong to the finished board and are dropped.
    popupCount = 0;
    const LevelMouth mouth = levelMouth(level);
    if (stateTick == 1 && level != 1) {
        // The level cue must be heard even if the previous cue is still playing; the stop ignores the switch.
        plat::stopSound();
        playSound(SoundLevelBase + mouth.k);
    }

    plat::Dc* window = plat::getWindowDc(hwndGame);
    plat::Dc* memory = plat::createMemoryDc(window);
    if (stateTick == 1) {
        plat::selectBitmap(memory, hbmLevelPicture);
        plat::bitBlt(window, 0, 0, PlayWidth, PlayHeight, memory, 0, 0);
    } else {
        plat::Bitmap* secondMouth =
            plat::loadBitmap(appInstance, BitmapFirstMouth + static_cast<std::uint32_t>(mouth.k));
        const bool odd = stateTick % 2 != 0;
        plat::selectBitmap(memory, odd ? secondMouth : hbmLevelPicture);
        if (stateTick <= mouth.lastTick) {
            // Odd ticks open the second mouth; even ticks put the picture's own mouth back.
            const plat::Rect& area = mouth.area;
            // The second mouth's bitmap holds only the mouth, so it is read from its origin; the
            // full picture is read at the same place it is written to.
            plat::bitBlt(window, area.left, area.top, area.width(), area.height(), memory, odd ? 0 : area.left,
                         odd ? 0 : area.top);
        }
        // The mouth must leave the context before it is deleted. The level picture is kept, since
        // later ticks draw from it again.
        plat::selectBitmap(memory, nullptr);
        if (secondMouth != nullptr) {
            plat::deleteBitmap(secondMouth);
        }
    }
    // The mouth areas end at y 144 at the lowest, so their copies never touch the number at y 187.
    if (theDigitFonts) {
        digitFonts().drawBig(window, LevelNumberAt.x, LevelNumberAt.y, level);
    }
    plat::deleteDc(memory);
    plat::releaseDc(hwndGame, window);
}

void Game::drawScoreTable() {
    // Painted only at tick 0; later ticks leave the window as it is.
    if (stateTick > 0) {
        return;
    }
    plat::Dc* window = plat::getWindowDc(hwndGame);
    plat::Dc* memory = plat::createMemoryDc(window);
    ImageLoader loader;
    loader.loadImage(memory, extremeMode != 0 ? ImageScoresExtreme : ImageScoresClassic, plat::ResType::Image,
                     appInstance);
    plat::selectBitmap(memory, loader.hbm);
    plat::bitBlt(window, 0, 0, PlayWidth, PlayHeight, memory, 0, 0);

    plat::FontDesc desc;
    desc.height = TableFontHeight;
    desc.weight = TableFontWeight;
    desc.face = u"Tahoma";
    plat::Font* font = plat::createFont(desc);
    plat::Font* previousFont = plat::selectFont(window, font);
    plat::setTextColour(window, Yellow);
    plat::setBkColour(window, 0);
    plat::setBkMode(window, plat::BkMode::Transparent);

    const std::int32_t* scores = extremeMode != 0 ? extremeScores : classicScores;
    // The reference keeps the array type, which storedName needs to know the slot's length.
    const auto& names = extremeMode != 0 ? extremeNames : classicNames;
    for (std::int32_t i = 0; i < TableSize; ++i) {
        const ScoreTableRow row = scoreTableRow(i);
        plat::drawText(window, formatPlace(i + 1), row.place, plat::TextSingleLine | plat::TextRight);
        plat::drawText(window, storedName(names[i]), row.name, plat::TextSingleLine | plat::TextLeft);
        plat::drawText(window, formatScore(scores[i]), row.score, plat::TextSingleLine | plat::TextRight);
    }

    plat::selectFont(window, previousFont);
    // The context goes first because the decoded picture is still selected in it; the loader does
    // not free that picture, so it is deleted here.
    plat::deleteDc(memory);
    plat::releaseDc(hwndGame, window);
    if (loader.hbm != nullptr) {
        plat::deleteBitmap(loader.hbm);
    }
    plat::deleteFont(font);
}

void Game::drawTitle() {
    if (stateTick > 0) {
        return;
    }
    plat::Dc* window = plat::getWindowDc(hwndGame);
    plat::Dc* memory = plat::createMemoryDc(window);
    plat::selectBitmap(memory, hbmTitle);
    plat::bitBlt(window, 0, 0, PlayWidth, PlayHeight, memory, 0, 0);
    // Pressed buttons are laid over the finished title, so this must follow the full copy.
    if (leftButtonDown != 0) {
        plat::selectBitmap(memory, hbmTitleLeftDown);
        plat::bitBlt(window, ClassicDownAt.x, ClassicDownAt.y, ButtonWidth, ButtonHeight, memory, 0, 0);
    }
    if (rightButtonDown != 0) {
        plat::selectBitmap(memory, hbmTitleRightDown);
        plat::bitBlt(window, ExtremeDownAt.x, ExtremeDownAt.y, ButtonWidth, ButtonHeight, memory, 0, 0);
    }
    plat::deleteDc(memory);
    plat::releaseDc(hwndGame, window);
}
