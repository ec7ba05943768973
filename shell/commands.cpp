// The game window's command table and the two dialogs the shell shows itself: the rules and About.
#include <mutex>

#include "game/game.h"
#include "lang/language_pack.h"
#include "platform/gfx.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/window.h"
#include "shell/app.h"

namespace {

// Turns the game window's commands and shortcut keys into actions. A shortcut is mapped to a
// command number and goes through the same dispatcher, so the limits set while a replay is watched
// hold for keys too. The flags and the menu bar handle are copied under the game lock, which is
// released before a dialog opens or the menu bar is asked anything. Both dialogs close on the same
// commands; what the rules dialog creates is kept in a record on its caller's stack.
constexpr std::uint32_t CommandOk = 1;
constexpr std::uint32_t CommandCancel = 2;  // Escape in a dialog
constexpr std::uint32_t CommandExit = 8;
constexpr std::uint32_t CommandNewGame = 40004;
constexpr std::uint32_t CommandAbout = 40011;
constexpr std::uint32_t AboutDialogId = 177;
constexpr std::uint32_t ClassicRulesId = 178;
constexpr std::uint32_t ExtremeRulesId = 179;
constexpr std::int32_t HeadingId = 1000;
constexpr std::int32_t SelectionPictureId = 1002;
constexpr std::int32_t BombPictureId = 1003;
constexpr std::uint32_t BombBitmapId = 180;
constexpr std::uint32_t SelectionBitmapId = 181;
constexpr plat::Colour Yellow = plat::rgb(255, 255, 0);

// What one run of a rules dialog made; released when the dialog has closed.
struct RulesDialog {
    // Filled in before the dialog opens, so the dialog procedure can read the rule set without
    // taking the game lock.
    bool extreme = false;
    plat::Font* heading = nullptr;
    plat::Bitmap* bomb = nullptr;
    plat::Bitmap* selection = nullptr;

    // Each handle may be null: the classic rules load no pictures, and a font or bitmap that could
    // not be made stays null too.
    ~RulesDialog() {
        if (heading != nullptr) {
            plat::deleteFont(heading);
        }
        for (plat::Bitmap* bitmap : {bomb, selection}) {
            if (bitmap != nullptr) {
                plat::deleteBitmap(bitmap);
            }
        }
    }
};

// The Done or Ok button, and Escape, which does the same for these two dialogs.
bool closesDialog(plat::WParam wParam) {
    // Only the low 16 bits hold the command: 0x00010002 gives 2, which is Cancel, whatever the
    // upper bits say.
    const auto command = static_cast<std::uint32_t>(wParam & 0xFFFF);
    return command == CommandOk || command == CommandCancel;
}

void addEmptyMenuBar(plat::Window* dialog) {
    plat::MenuBarRequest request;
    request.parent = dialog;
    request.flags = plat::MenuBarEmpty;
    request.module = appInstance;
    ::createMenuBar(request);
}

// The control is only shown the bitmap; the caller keeps the returned handle and must delete it
// after the dialog is gone. Null when loading failed, and then the control is left as it was.
plat::Bitmap* showPicture(plat::Window* dialog, std::int32_t control, std::uint32_t bitmapId) {
    plat::Bitmap* bitmap = plat::loadBitmap(appInstance, bitmapId);
    if (bitmap != nullptr) {
        plat::sendDialogItemMessage(dialog, control, plat::MsgStaticSetImage, 0,
                                    reinterpret_cast<plat::LParam>(bitmap));
    }
    return bitmap;
}

plat::LResult rulesDialogProc(plat::Window* dialog, std::uint32_t message, plat::WParam wParam, plat::LParam lParam) {
    switch (message) {
    case plat::MsgInitDialog: {
        // The record showRules passed as the dialog's parameter; it outlives the dialog because
        // showRules waits for the close.
        auto* run = reinterpret_cast<RulesDialog*>(lParam);
        plat::setWindowData(dialog, lParam);
        run->heading = plat::createFont({14, 700, u"Tahoma"});
        if (run->heading != nullptr) {
            plat::sendDialogItemMessage(dialog, HeadingId, plat::MsgSetFont,
                                        reinterpret_cast<plat::WParam>(run->heading), 0);
        }
        plat::prepareDialog(dialog, plat::PrepareDoneButton | plat::PrepareFullScreen);
        addEmptyMenuBar(dialog);
        if (run->extreme) {
            run->bomb = showPicture(dialog, BombPictureId, BombBitmapId);
            run->selection = showPicture(dialog, SelectionPictureId, SelectionBitmapId);
        }
        return 1;
    }
    case plat::MsgCommand:
        if (closesDialog(wParam)) {
            plat::endDialog(dialog, 0);
        }
        return 0;
    case plat::MsgCtlColorDlg:
    case plat::MsgCtlColorStatic: {
        auto* dc = reinterpret_cast<plat::Dc*>(wParam);
        plat::setTextColour(dc, Yellow);
        plat::setBkColour(dc, 0);
        // The returned brush paints the background, black to match the text background set above,
        // so the yellow text shows no boxes around it.
        return plat::blackBrush();
    }
    default:
        return 0;
    }
}

plat::LResult aboutDialogProc(plat::Window* dialog, std::uint32_t message, plat::WParam wParam, plat::LParam) {
    switch (message) {
    case plat::MsgInitDialog:
        addEmptyMenuBar(dialog);
        return 1;
    case plat::MsgCommand:
        if (closesDialog(wParam)) {
            plat::endDialog(dialog, 0);
        }
        return 0;
    default:
        return 0;
    }
}

}  // namespace

void showRules(Game& game) {
    // Must stay in scope until showDialog returns: the dialog procedure writes its handles here,
    // and the destructor frees them once no control uses them.
    RulesDialog run;
    plat::Window* parent = nullptr;
    {
        std::lock_guard lock(game.gameLock);
        run.extreme = game.extremeMode != 0;
        parent = game.hwndGame;
    }
    // Modal: the game lock stays free while it is open, so the board keeps animating behind it.
    showDialog(run.extreme ? ExtremeRulesId : ClassicRulesId, parent, rulesDialogProc,
               reinterpret_cast<plat::LParam>(&run));
}

void runCommand(Game& game, std::uint32_t command) {
    bool watching = false;
    {
        // Held just for the copy: the branches below take the same lock themselves or open a
        // dialog that would otherwise keep it for as long as it is shown.
        std::lock_guard lock(game.gameLock);
        watching = game.watching;
    }
    // Watching a replay changes nothing of the player's: only Done and Exit, which end it, do anything.
    if (watching && command != CommandOk && command != CommandExit) {
        return;
    }
    // Language commands are a run of LanguageSlots numbers: base + 2 selects slot 2, and base +
    // LanguageSlots is already outside.
    if (command >= CommandLanguageBase && command < CommandLanguageBase + LanguageSlots) {
        std::lock_guard lock(game.gameLock);
        selectLanguage(game, static_cast<std::int32_t>(command - CommandLanguageBase));
    } else if (command == CommandOk || command == CommandExit) {
        // Posted rather than sent, so this command finishes before the window starts to close.
        plat::postMessage(game.hwndGame, plat::MsgClose, 0, 0);
    } else if (command == CommandNewGame) {
        game.commandNewGame();
    } else if (command == CommandSound) {
        std::lock_guard lock(game.gameLock);
        game.toggleSound();
    } else if (command == CommandRules) {
        showRules(game);
    } else if (command == CommandAbout) {
        showDialog(AboutDialogId, game.hwndGame, aboutDialogProc, 0);
    }
}

bool runCommandKey(Game& game, std::uint32_t key, bool ctrl) {
    if (ctrl && key == 'N') {
        runCommand(game, CommandNewGame);
        return true;
    }
    // Ctrl+F1 is turned away here as well, leaving the key to the caller.
    if (ctrl || key != plat::KeyF1) {
        return false;
    }
    plat::Window* menuBar = nullptr;
    {
        std::lock_guard lock(game.gameLock);
        menuBar = game.hwndMenuBar;
    }
    // F1 stands for the rules button, so it does nothing while the button is hidden (outside a game).
    if (menuBar != nullptr && plat::sendMessage(menuBar, plat::MsgMenuBarIsButtonHidden, CommandRules, 0) == 0) {
        runCommand(game, CommandRules);
    }
    // F1 counts as handled even when the button was hidden and nothing opened.
    return true;
}
