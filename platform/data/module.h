// The inside of a resource module: its compiled bytes and their checked table of entries.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/data/resource_format.h"

namespace plat {

struct Module {
    std::vector<std::uint8_t> bytes;
    std::vector<resfmt::Entry> entries;  // sorted by type and id
};

}  // namespace plat
