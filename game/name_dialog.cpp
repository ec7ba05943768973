// The name dialog: its run and its dialog procedure, with the soft input panel up while it is open.
#include "game/name_dialog.h"

#include <algorithm>
#include <string>

#include "lang/language_pack.h"
#include "platform/ui.h"

// Setting cancelled to 1 first means that true comes back only if dialogProc reached its OK
// branch, however else the dialog ended. The object travels as the init parameter, so it has to
// outlive the dialog.
bool NameDialog::show(plat::Window* parent) {
    cancelled = 1;
    showDialog(NameDialogId, parent, &NameDialog::dialogProc, reinterpret_cast<plat::LParam>(this));
    return cancelled == 0;
}

plat::LResult NameDialog::dialogProc(plat::Window* dialog, std::uint32_t message, plat::WParam wParam,
                                     plat::LParam lParam) {
    // Set only once MsgInitDialog has stored the object with setWindowData, hence the null tests
    // in the command branches.
    auto* self = reinterpret_cast<NameDialog*>(plat::getWindowData(dialog));
    switch (message) {
    case plat::MsgInitDialog: {
        self = reinterpret_cast<NameDialog*>(lParam);
        plat::setWindowData(dialog, lParam);
        plat::setDialogItemText(dialog, NameFieldId, self != nullptr ? std::u16string(self->text) : u"");
        plat::showInputPanel(true);
        plat::setFocus(plat::dialogItem(dialog, NameFieldId));
        return 1;
    }
    case plat::MsgCommand: {
        // The command id sits in the low 16 bits: 1 is OK, 2 is Cancel.
        const auto command = static_cast<std::uint16_t>(wParam & 0xFFFF);
        if (command == 1 && self != nullptr) {
            std::u16string typed;
            plat::getDialogItemText(dialog, NameFieldId, typed, NameTextLength);
            // Clearing the whole field first leaves no tail of a longer earlier text and keeps a
            // terminator: of 300 typed units at most 259 are copied, and text[259] stays zero.
            std::fill(std::begin(self->text), std::end(self->text), u'\0');
            std::copy_n(typed.begin(), std::min<std::size_t>(typed.size(), NameTextLength - 1), self->text);
            self->cancelled = 0;
            plat::endDialog(dialog, 1);
            return 1;
        }
        if (command == 2) {
            plat::endDialog(dialog, 2);
            if (self != nullptr) {
                self->cancelled = 1;
            }
            return 1;
        }
        return 0;
    }
    case plat::MsgDestroy:
        plat::showInputPanel(false);
        return 0;
    default:
        return 0;
    }
}
