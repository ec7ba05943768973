// The game object's construction and destruction, and the record resets shared by new and resumed games.
#include "game/game.h"

#include <algorithm>

#include "platform/gfx.h"
#include "platform/ui.h"
#include "store/settings.h"

const char16_t* const PlaceTitles[TableSize] = {
    u"Bubble King", u"Genius Bubble", u"Clever Bubble", u"Master Bubble", u"Wise Bubble",
    u"Senior Bubble", u"Junior Bubble", u"Baby Bubble", u"Wumply Bubble", u"Dumb Bubble",
};

void copyName(char16_t (&slot)[NameLength], std::u16string_view name) {
    std::fill(std::begin(slot), std::end(slot), u'\0');
    const std::size_t n = std::min(name.size(), std::size_t(NameLength - 1));
    std::copy_n(name.begin(), n, slot);
}

namespace {

// The board keeps a reference to the generator, which is declared after it: the reference is only stored
// during construction, never used, so handing it over early is sound.
Random& generatorOf(Game& game) { return game.random; }

}  // namespace

Game::Game() : board(generatorOf(*this)) {
    // Every new board is seeded from the device clock, so a device started at a fixed time replays its games.
    board.fileTimeNow = [this] { return boardSeedTime(); };
    for (std::int32_t i = 0; i < TableSize; ++i) {
        extremeScores[i] = 2000 - 200 * i;
        classicScores[i] = 1000 - 100 * i;
        copyName(extremeNames[i], PlaceTitles[i]);
        copyName(classicNames[i], PlaceTitles[i]);
    }
    createSettingsKeys();
}

Game::~Game() {
    for (plat::Bitmap* bitmap : {hbmBoard, hbmTitleRightDown, hbmTitleLeftDown, hbmTitle, hbmLevelPicture}) {
        if (bitmap != nullptr) {
            plat::deleteBitmap(bitmap);
        }
    }
    if (hAnimThread != nullptr) {
        plat::closeThread(hAnimThread);
    }
}

void Game::resetCellAnims() {
    for (std::int32_t col = 0; col < Board::Cols; ++col) {
        for (std::int32_t row = 0; row < Board::Rows; ++row) {
            animAt(col, row) = CellAnim{0, col * CellSize, row * CellSize, 0, 0};
        }
    }
}

void Game::clearPopups() {
    popupCount = 0;
    std::fill(std::begin(popups), std::end(popups), ScorePopup{});
}

void Game::hideRulesButton(bool hide) {
    if (hwndMenuBar != nullptr) {
        plat::sendMessage(hwndMenuBar, plat::MsgMenuBarHideButton, CommandRules, hide ? 1 : 0);
    }
}
