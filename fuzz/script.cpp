// Fuzz harness: an input script, checked line by line as `--script` does before the program starts.
#include <string_view>

#include "fuzz/harness.h"
#include "platform/core/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::core::Script script;
    std::string error;
    plat::core::parseScript(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.txt", script, error);
    return 0;
}
