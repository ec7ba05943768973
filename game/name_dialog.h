// The "Congratulations!" dialog that asks for a name for the high-score table.
#pragma once

#include <cstdint>

#include "platform/window.h"

constexpr std::uint32_t NameDialogId = 176;
constexpr std::int32_t NameFieldId = 741;
constexpr std::int32_t NameTextLength = 260;

class NameDialog {
public:
    virtual ~NameDialog() = default;

    char16_t text[NameTextLength] = {};  // the name field's content after OK
    std::uint8_t cancelled = 1;          // 0 only after OK

    // Runs the dialog modally over parent; true when it was closed with OK.
    bool show(plat::Window* parent);
    static plat::LResult dialogProc(plat::Window* dialog, std::uint32_t message, plat::WParam wParam,
                                    plat::LParam lParam);
};
