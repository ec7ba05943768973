// Start-up, the single-instance rule, the message loop, and the order of the program-wide objects.
#include "shell/app.h"

#include <mutex>
#include <optional>

#include "game/game.h"
#include "lang/language_pack.h"
#include "platform/device.h"
#include "platform/gfx.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "store/settings.h"

namespace {

constexpr std::u16string_view GameClass = u"Quorble";
constexpr std::u16string_view OwnerClass = u"QuorbleHelper";
constexpr std::u16string_view Title = u"Quorble";
constexpr std::uint32_t IconId = 108;
constexpr std::uint32_t OwnerStyle = plat::StyleVisible | plat::StyleCaption;
constexpr std::uint32_t GameStyle = plat::StylePopup | plat::StyleVisible | plat::StyleDialogFrame | plat::StyleSysMenu;
constexpr std::uint32_t RedrawOnResize = 3;

std::optional<Game> theGame;
plat::Window* ownerWindow = nullptr;

}  // namespace

ProgramOptions& programOptions() {
    static ProgramOptions options;
    return options;
}

int runProgram() {
    // The glyph sets first and the Game second, destroyed the other way round: the order the two objects
    // have always had. They are built here rather than before main() because the Game's constructor writes
    // registry keys, and the device (its root folder and registry) exists only once the options are parsed.
    theDigitFonts.emplace();
    theGame.emplace();
    theGame->checkpointing = programOptions().checkpoint;
    theGame->statusListener = programOptions().status;
    theGame->dailyScoreFiled = programOptions().dailyScoreFiled;
    plat::setStateDumper([] {
        // The menu bar and its menus belong to the window thread, which may be rebuilding them (a language
        // switch does): the dump is taken there, between two of its messages. With no window left to ask, it is
        // taken here, without the Language sub-menu.
        std::string text;
        if (plat::sendMessage(plat::findWindow(GameClass, Title), DumpMessage, 0,
                              reinterpret_cast<plat::LParam>(&text)) == 0) {
            text = theGame->dumpState(false);
        }
        return text;
    });
    const int result = quorbleMain(plat::appModule());
    plat::setStateDumper({});
    theGame.reset();
    theDigitFonts.reset();
    return result;
}

int quorbleMain(plat::Module* instance) {
    appInstance = instance;
    if (bringExistingToFront()) {
        return 0;
    }
    Game& game = *theGame;
    if (init(game)) {
        messageLoop();
    }
    // The quit may have come from the owner window with the game still running: stop it and save as a
    // closing game window would, before its window goes.
    if (game.hAnimThread != nullptr) {
        game.stopAnimation();
    }
    // The windows outlive the loop; cut them off from the Game before it goes, then close them.
    for (plat::Window* window : {game.hwndGame, ownerWindow}) {
        if (window != nullptr && plat::isWindow(window)) {
            plat::setWindowData(window, 0);
            plat::destroyWindow(window);
        }
    }
    ownerWindow = nullptr;
    return 0;
}

bool bringExistingToFront() {
    plat::Window* running = plat::findWindow(GameClass, Title);
    if (running == nullptr) {
        return false;
    }
    plat::setForegroundWindow(running, true);
    return true;
}

bool init(Game& game) {
    readLanguageSetting(game.languageId);
    loadLanguagePack(game.languageId);
    if (!game.loadSprites()) {
        return false;
    }
    plat::registerClass({std::u16string(OwnerClass), 0, ownerWindowProc, appInstance, IconId, true});
    plat::registerClass({std::u16string(GameClass), RedrawOnResize, gameWindowProc, appInstance, IconId, true});
    if (!game.scoreBar.load() || !digitFonts().load()) {
        return false;
    }
    ownerWindow = plat::createWindow(OwnerClass, Title, OwnerStyle, 0, 0, 240, 294, nullptr, nullptr);
    game.hwndGame = plat::createWindow(GameClass, Title, GameStyle, -1, 25, plat::screenWidth() + 2,
                                       plat::screenHeight(), ownerWindow, &game);
    if (game.hwndGame == nullptr) {
        return false;
    }
    plat::Dc* dc = plat::getWindowDc(game.hwndGame);
    game.hbmBoard = plat::createCompatibleBitmap(dc, 240, 240);
    plat::releaseDc(game.hwndGame, dc);
    if (game.hbmBoard == nullptr) {
        return false;
    }
    game.startAnimation();
    plat::setForegroundWindow(game.hwndGame);
    {
        std::lock_guard lock(game.gameLock);
        game.board.extreme = game.extremeMode;
    }
    plat::postMessage(game.hwndGame, LoadMessage, 0, 0);
    return true;
}

void messageLoop() {
    // Ctrl+Q needs no translation here: the device turns it into command 8 from the program's own accelerator
    // table (106) and posts it to the game window.
    plat::Message message;
    while (plat::getMessage(message)) {
        if (!plat::translateMessage(message)) {
            plat::dispatchMessage(message);
        }
    }
}
