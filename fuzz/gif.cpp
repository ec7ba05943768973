// Fuzz harness: GIF decoding through the byte supplier (inputs that do not start as a GIF are made to).
#include <vector>

#include "fuzz/harness.h"
#include "fuzz/memory_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the work buffer's size, so short and odd supplier reads are covered too.
    if (size < 1) return 0;
    const std::uint32_t work = 1u + data[0] * 8u;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    static const std::uint8_t signature[] = {'G', 'I', 'F', '8', '9', 'a'};
    if (bytes.size() < 6 || !std::equal(signature, signature + 3, bytes.begin())) {
        bytes.insert(bytes.begin(), signature, signature + 6);
    }
    fuzz::decodeFromMemory(bytes, work);
    return 0;
}
