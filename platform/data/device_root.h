// Inside the data services: the registry's view of the device root, and whole-file access for the registry
// and the packs through the same contained, non-blocking opening as every other device file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Counts the calls of setDeviceRoot; the registry reloads its file when the count has moved on.
std::uint64_t deviceRootGeneration();

// Reads a whole regular file of at most maxBytes; false when it is missing, not a regular file, larger, or
// outside the root.
bool readDeviceFile(std::u16string_view devicePath, std::uintmax_t maxBytes, std::vector<std::uint8_t>& out);

// Opens a folder inside the root for listing, reached without following links on the way; -1 when it cannot.
int openDeviceFolder(std::u16string_view devicePath);

// Makes a folder (its parent must exist) inside the root; true when it exists afterwards as a real folder.
bool makeDeviceFolder(std::u16string_view devicePath);

// Prints "quorble: <text>" on standard error the first time a text comes up on a device root; the device keeps its data
// files silently, as the handheld did, but the host's user should hear once why one is not kept.
void reportFileProblem(const std::string& text);

}  // namespace plat
