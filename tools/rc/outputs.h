// What quorble-rc writes besides the container: C++ source holding it, its header, and a depfile.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rc {

bool isIdentifier(std::string_view name);

// A source file with the bytes in an aligned array and `std::span<const std::uint8_t> symbol()` returning them.
std::string cppSource(std::span<const std::uint8_t> bytes, std::string_view symbol, std::string_view scriptName);
// A header declaring that function.
std::string cppHeader(std::string_view symbol);
// A Makefile-style rule: every output depends on the script and every file it names.
std::string depfile(const std::vector<std::filesystem::path>& targets,
                    const std::vector<std::filesystem::path>& dependencies);

// Writes the whole file or, on failure, leaves none.
bool writeFile(const std::filesystem::path& path, std::string_view content);

}  // namespace rc
