// What every fuzz harness defines: libFuzzer's entry point, also run by the replay driver over saved inputs.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
