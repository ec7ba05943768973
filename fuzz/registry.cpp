// Fuzz harness: the registry file's text, read and written back; what was read must survive a second round.
#include <cstdlib>
#include <string_view>

#include "fuzz/harness.h"
#include "platform/data/registry_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string written = plat::reg::toText(plat::reg::fromText(text));
    if (plat::reg::toText(plat::reg::fromText(written)) != written) std::abort();
    return 0;
}
