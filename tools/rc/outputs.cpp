// The C++ source, header and depfile that carry compiled resources into a build.
#include "outputs.h"

#include <fstream>

namespace rc {

namespace {

std::string escapeForMake(const std::filesystem::path& path) {
    std::string out;
    for (char c : path.string()) {
        if (c == ' ' || c == '#') out.push_back('\\');
        if (c == '$') out.push_back('$');
        out.push_back(c);
    }
    return out;
}

}  // namespace

bool isIdentifier(std::string_view name) {
    if (name.empty()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0)) return false;
    }
    return true;
}

std::string cppSource(std::span<const std::uint8_t> bytes, std::string_view symbol, std::string_view scriptName) {
    std::string out;
    out.reserve(bytes.size() * 4 + 512);
    out += "// Compiled resources of ";
    out += scriptName;
    out += ", written by quorble-rc: do not edit.\n#include <cstdint>\n#include <span>\n\nnamespace {\n\n";
    out += "alignas(8) const unsigned char compiledResources[] = {\n";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += std::to_string(bytes[i]);
        out += (i + 1) % 24 == 0 ? ",\n" : ",";
    }
    out += "\n};\n\n}  // namespace\n\nstd::span<const std::uint8_t> ";
    out += symbol;
    out += "() { return {compiledResources, sizeof compiledResources}; }\n";
    return out;
}

std::string cppHeader(std::string_view symbol) {
    std::string out = "// Compiled resources embedded in the program, written by quorble-rc: do not edit.\n";
    out += "#pragma once\n\n#include <cstdint>\n#include <span>\n\nstd::span<const std::uint8_t> ";
    out += symbol;
    out += "();\n";
    return out;
}

std::string depfile(const std::vector<std::filesystem::path>& targets,
                    const std::vector<std::filesystem::path>& dependencies) {
    std::string out;
    for (const auto& t : targets) {
        if (!out.empty()) out += ' ';
        out += escapeForMake(t);
    }
    out += ':';
    for (const auto& d : dependencies) {
        out += " \\\n  ";
        out += escapeForMake(d);
    }
    out += '\n';
    return out;
}

bool writeFile(const std::filesystem::path& path, std::string_view content) {
    // Written beside and renamed over, so an interrupted build never leaves half a file behind.
    std::filesystem::path temporary = path;
    temporary += ".tmp";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    out.close();
    std::error_code ec;
    if (out) std::filesystem::rename(temporary, path, ec);
    if (!out || ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace rc
