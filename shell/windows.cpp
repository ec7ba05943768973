// The two window procedures: the owner window ends the program when closed; the game window hands every
// message to the game.
#include <mutex>
#include <string>

#include "game/game.h"
#include "lang/language_pack.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/launch.h"

namespace {

// The shell library's activation record, kept for the game window's whole life.
plat::ActivateInfo activateInfo{sizeof(plat::ActivateInfo)};

plat::LResult createGameWindow(plat::Window* window, plat::LParam lParam) {
    const auto* info = reinterpret_cast<const plat::CreateInfo*>(lParam);
    Game* game = info != nullptr ? static_cast<Game*>(info->param) : nullptr;
    plat::setWindowData(window, reinterpret_cast<std::intptr_t>(game));
    if (game != nullptr) {
        std::lock_guard lock(game->gameLock);
        game->hwndMenuBar = createGameMenuBar(window);
        buildLanguageMenu(*game);
    }
    plat::setTimer(window, HintTimer, HintTimerMs);
    plat::setTimer(window, ScreenCycleTimer, ScreenCycleTimerMs);
    return 0;
}

// The message loop dispatches no key press that types a character: Return and Space arrive as their characters,
// whose codes are those of their keys. Keys with Alt held are the menu's; anything the game has no use for goes
// on as usual.
plat::LResult keyMessage(Game& game, plat::Window* window, std::uint32_t message, plat::WParam wParam,
                         plat::LParam lParam) {
    const auto key = static_cast<std::uint32_t>(wParam);
    const bool ctrl = plat::keyHeld(plat::KeyControl);
    // Escape, a character too, ends the watching of a replay.
    const bool pad = message == plat::MsgKeyDown || key == plat::KeyReturn || key == plat::KeySpace ||
                     key == plat::KeyEscape;
    if (pad && !plat::keyHeld(plat::KeyAlt) &&
        (runCommandKey(game, key, ctrl) || (!ctrl && game.onKeyDown(key, plat::keyHeld(plat::KeyShift))))) {
        return 0;
    }
    return plat::defWindowProc(window, message, wParam, lParam);
}

}  // namespace

plat::LResult ownerWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    switch (message) {
    case plat::MsgCreate: {
        const auto* info = reinterpret_cast<const plat::CreateInfo*>(lParam);
        plat::setWindowData(window, info != nullptr ? reinterpret_cast<std::intptr_t>(info->param) : 0);
        break;
    }
    case plat::MsgDestroy:
    case plat::MsgClose:
        plat::postQuitMessage(0);
        break;
    default:
        break;
    }
    return plat::defWindowProc(window, message, wParam, lParam);
}

plat::LResult gameWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    if (message == plat::MsgCreate) {
        return createGameWindow(window, lParam);
    }
    auto* game = reinterpret_cast<Game*>(plat::getWindowData(window));
    if (game == nullptr) {
        return plat::defWindowProc(window, message, wParam, lParam);
    }
    switch (message) {
    case plat::MsgDestroy:
        game->stopAnimation();
        return 0;
    case plat::MsgActivate:
        plat::handleActivate(window, wParam, lParam, &activateInfo, 0);
        return 0;
    case plat::MsgPaint:
        return game->onPaint();
    case plat::MsgClose:
        // The window stays; the quit ends the loop and the program.
        game->stopAnimation();
        plat::postQuitMessage(0);
        return 0;
    case plat::MsgSuspend:
        game->onSuspend();
        return 0;
    case plat::MsgSettingChange:
        plat::handleSettingChange(window, wParam, lParam, &activateInfo);
        return 0;
    case plat::MsgNotify:
        return 0;
    case plat::MsgCommand:
        runCommand(*game, static_cast<std::uint32_t>(wParam & 0xFFFF));
        return 0;
    case plat::MsgTimer:
        game->onTimer(wParam);
        return 0;
    case plat::MsgMouseMove:
        return game->onStylusMove(lParam);
    case plat::MsgLButtonDown:
        return game->onStylusDown(lParam);
    case plat::MsgLButtonUp:
        return game->onStylusUp(lParam);
    case plat::MsgKeyDown:
    case plat::MsgChar:
        return keyMessage(*game, window, message, wParam, lParam);
    case LoadMessage: {
        std::lock_guard lock(game->gameLock);
        startLaunch(*game);
        return 0;
    }
    case DumpMessage:
        *reinterpret_cast<std::string*>(lParam) = game->dumpState(true);
        return 1;
    default:
        return plat::defWindowProc(window, message, wParam, lParam);
    }
}
