// The sound switch and the picture of its menu-bar button.
#include "game/game.h"

#include "platform/ui.h"
#include "platform/window.h"

void Game::toggleSound() {
    // The button shows the picture of the value before the flip: 1 (muted) when sound was on.
    plat::MenuBarButtonInfo info;
    info.image = soundOn != 0 ? 1 : 0;
    if (hwndMenuBar != nullptr) {
        plat::sendMessage(hwndMenuBar, plat::MsgMenuBarSetButtonInfo, CommandSound,
                          reinterpret_cast<plat::LParam>(&info));
    }
    soundOn = soundOn != 0 ? 0 : 1;
}
