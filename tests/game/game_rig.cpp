// The test device set-up shared by the game tests.
#include "game_rig.h"

#include <optional>

#include <gtest/gtest.h>

#include "board/board_text.h"
#include "lang/language_pack.h"
#include "platform/gfx.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "res/resources.h"

namespace {

// Builds a game on a test device, lets a test body drive it, and reads back what it did. withGame
// puts the glyphs, sprites, window, menu bar and board bitmap in place before it calls the body,
// and takes the window and glyphs down afterwards. Inside the body, loadBoard sets a position,
// tickUntil steps it, and cuesAsked and stopsIssued read the sound log that withGame emptied at
// the start. The window procedure hands its messages to the default one, so tests call the Game
// handlers themselves.
plat::LResult rigWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    return plat::defWindowProc(window, message, wParam, lParam);
}

}  // namespace

int withGame(const std::function<void(Game&)>& body, const RigOptions& options) {
    plat::setAppModuleBytes(quorbleResources());
    plat::test::TestDevice device(options.device);
    return device.run(
        [&] {
            if (options.beforeGame) {
                options.beforeGame();
            }
            appInstance = plat::appModule();
            plat::clearSoundLog();
            theDigitFonts.emplace();
            EXPECT_TRUE(digitFonts().load());
            {
                // The inner block ends the Game's life before the digit fonts are reset below.
                Game game;
                EXPECT_TRUE(game.loadSprites());
                EXPECT_TRUE(game.scoreBar.load());
                plat::registerClass({u"QuorbleRig", 3, rigWindowProc, appInstance, 108, true});
                game.hwndGame = plat::createWindow(u"QuorbleRig", u"Quorble", 0x90480000, -1, 25,
                                                   plat::screenWidth() + 2, plat::screenHeight(), nullptr, nullptr);
                game.hwndMenuBar = createGameMenuBar(game.hwndGame);
                plat::Dc* dc = plat::getWindowDc(game.hwndGame);
                game.hbmBoard = plat::createCompatibleBitmap(dc, 240, 240);
                plat::releaseDc(game.hwndGame, dc);
                if (options.startThread) {
                    game.startAnimation();
                }
                body(game);
                // The handle is tested, not options.startThread, so a thread that body started
                // itself is also stopped before the window goes.
                if (game.hAnimThread != nullptr) {
                    game.stopAnimation();
                }
                plat::destroyWindow(game.hwndGame);
            }
            theDigitFonts.reset();
            return 0;
        },
        options.script);
}

void loadBoard(Game& game, std::string_view picture) {
    std::string error;
    // A failed parse returns from loadBoard alone; the calling test goes on, with the cell records
    // not reset.
    ASSERT_TRUE(parseBoard(picture, game.board, error)) << error;
    game.resetCellAnims();
}

std::int32_t tickUntil(Game& game, const std::function<bool()>& pred, std::int32_t limit) {
    // pred is asked before a tick, so a condition that already holds gives 0; the last tick is
    // followed by one more check, so limit itself is a possible answer.
    for (std::int32_t ticks = 0; ticks < limit; ++ticks) {
        if (pred()) {
            return ticks;
        }
        game.tick();
    }
    return pred() ? limit : -1;
}

std::vector<std::uint32_t> cuesAsked() {
    std::vector<std::uint32_t> ids;
    for (const plat::SoundLogEntry& entry : plat::soundLog()) {
        if (entry.kind != plat::SoundLogEntry::Kind::Stopped) {
            ids.push_back(entry.id);
        }
    }
    return ids;
}

std::int32_t stopsIssued() {
    std::int32_t stops = 0;
    for (const plat::SoundLogEntry& entry : plat::soundLog()) {
        stops += entry.kind == plat::SoundLogEntry::Kind::Stopped ? 1 : 0;
    }
    return stops;
}

std::string pictureOf(const std::function<std::int32_t(std::int32_t, std::int32_t)>& cell) {
    std::string text;
    for (std::int32_t row = 0; row < Board::Rows; ++row) {
        for (std::int32_t col = 0; col < Board::Cols; ++col) {
            const std::int32_t v = cell(col, row);
            text += col ? " " : "";
            text += v < 0 ? "." : v == CellBlack ? "B" : v == CellBomb ? "*" : std::to_string(v);
        }
        text += "\n";
    }
    return text;
}

// A step right changes the sum by 1 and a step down by 2, neither a multiple of 4, so neighbours
// differ: row 0 starts 1 2 3 4, row 1 starts 3 4 1 2.
std::int32_t noGroups(std::int32_t col, std::int32_t row) { return 1 + (col + 2 * row) % 4; }
