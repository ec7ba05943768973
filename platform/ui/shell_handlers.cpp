// Activation and setting-change handlers. The handheld's shell used them to restore the input panel and resize
// full-screen windows; here the screen never changes size and the panel follows the dialogs, so they only accept.
#include "platform/ui.h"

namespace plat {

void handleActivate(Window* /*window*/, WParam /*wParam*/, LParam /*lParam*/, ActivateInfo* /*info*/,
                    std::uint32_t /*flags*/) {}

void handleSettingChange(Window* /*window*/, WParam /*wParam*/, LParam /*lParam*/, ActivateInfo* /*info*/) {}

}  // namespace plat
