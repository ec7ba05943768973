// The menu key (F10, or Alt pressed and released alone): the dialog and menu service says what it opens.
#pragma once

namespace plat {

struct Window;

// defWindowProc hands MsgSysCommand with SysCommandKeyMenu to this handler, which opens the menu bar that belongs
// to `window`. Null (the default) leaves the key without effect.
using KeyMenuHandler = void (*)(Window* window);
void setKeyMenuHandler(KeyMenuHandler handler);

}  // namespace plat
