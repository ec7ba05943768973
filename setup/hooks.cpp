// The setup library's entry points, called by the installer; only the start of a removal does any work.
#include "platform/setup_hooks.h"
#include "setup/data_cleanup.h"

#define SETUP_EXPORT extern "C" __attribute__((visibility("default")))

SETUP_EXPORT std::int32_t Install_Init(SetupWindow, SetupFlag, SetupFlag, const char16_t*) { return SetupContinue; }

SETUP_EXPORT std::int32_t Install_Exit(SetupWindow, const char16_t*, SetupCount, SetupCount, SetupCount, SetupCount,
                                       SetupCount) {
    return SetupDone;
}

// The folder the installer passes is not trusted: the data files are where the game put them, in the folder of
// the installer's record, which the game reads too.
SETUP_EXPORT std::int32_t Uninstall_Init(SetupWindow, const char16_t*) {
    deleteDataFiles();
    return SetupContinue;
}

SETUP_EXPORT std::int32_t Uninstall_Exit(SetupWindow) { return SetupDone; }
