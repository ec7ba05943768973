// File operations of the installer on host paths already checked to lie inside the device root.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace installer {

// The whole file, or nothing when it cannot be read or is larger than `maxBytes`.
std::optional<std::string> readWhole(const std::filesystem::path& file, std::uintmax_t maxBytes);
// Replaces `target` with `bytes` through a temporary file in the same folder, flushed before the rename, so that
// a crash leaves the old file or the new one. False when it could not be written.
bool writeAtomically(const std::filesystem::path& target, const std::string& bytes);
// Moves `from` to `to` unless `to` exists (never replaced); false when nothing was moved.
bool moveNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace installer
