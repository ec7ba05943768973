// Fuzz harness: JPEG decoding through the byte supplier (inputs that do not start as a JPEG are made to).
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/memory_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the work buffer's size, so short and odd supplier reads are covered too.
    if (size < 1) return 0;
    const std::uint32_t work = 1u + data[0] * 8u;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) bytes.insert(bytes.begin(), {0xFF, 0xD8});
    fuzz::decodeFromMemory(bytes, work);
    return 0;
}
