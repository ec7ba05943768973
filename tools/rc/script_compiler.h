// Compiles a resource script (tools/rc/FORMAT.md) into resources of the compiled container.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "script_lexer.h"

namespace rc {

struct CompiledResource {
    std::uint16_t type = 0;
    std::uint32_t id = 0;
    std::vector<std::uint8_t> data;
    std::string source;  // the file it came from as the script names it, or "-" when written inline
};

struct CompileResult {
    std::vector<CompiledResource> resources;           // sorted by type and id
    std::vector<std::filesystem::path> dependencies;  // the script and every file it names, absolute
};

// `scriptName` is how messages name the script; files are looked up in `folder`; `${NAME}` in strings takes
// its value from `defines`. On failure `error` reads "<script>:<line>: <what is wrong>".
bool compileScriptText(std::string_view source, const std::string& scriptName, const std::filesystem::path& folder,
                       CompileResult& out, std::string& error, const Defines& defines = {});
// Reads the script and compiles it with its own folder as the base of its paths.
bool compileScript(const std::filesystem::path& script, CompileResult& out, std::string& error,
                   const Defines& defines = {});

// The compiled container of the resources.
std::vector<std::uint8_t> containerBytes(const CompileResult& result);

}  // namespace rc
