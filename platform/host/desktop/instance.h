// The desktop's way to one copy per device root: the root's lock file decides which of any number of starts runs,
// and a Unix-domain socket lets a later start find the running copy's windows and bring it forward. The protocol
// is one short line each way; every wait on the other copy has a time limit.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "platform/core/instance.h"

namespace plat::core {

// One exchange with the running copy ends within this, whatever that copy does.
constexpr std::chrono::milliseconds AnswerLimit{2000};
// How long a start waits for a running copy that answers but shows no window yet (it is still starting).
constexpr std::chrono::milliseconds WindowLimit{20000};

// Whether `folder` is a real folder (not a link) of this user that no one else may write to; `create` makes
// it (0700) first when it is missing.
bool isPrivateFolder(const std::string& folder, bool create);

// The socket a copy serving a device root prefers: named from the root's canonical path in a folder only
// this user can write: $XDG_RUNTIME_DIR, else $TMPDIR/quorble-<uid> (/tmp without $TMPDIR). Empty when neither
// is private or the name is too long for a socket address (the copy then makes a folder of its own).
std::string instanceSocketPath(const std::filesystem::path& root);

}  // namespace plat::core
