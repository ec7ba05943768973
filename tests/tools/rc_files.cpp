// Small media files for resource compiler tests.
#include "rc_files.h"

#include "platform/data/byte_io.h"

namespace rc_test {

std::vector<std::uint8_t> smallBmp(std::uint32_t gap) {
    constexpr std::uint32_t headers = 14 + 40 + 2 * 4;
    const std::uint32_t pixelOffset = headers + gap;
    const std::uint32_t rowBytes = 4;  // 3 pixels padded to 4 bytes
    plat::bytes::Writer w;
    w.u8('B');
    w.u8('M');
    w.u32(pixelOffset + 2 * rowBytes);
    w.u32(0);
    w.u32(pixelOffset);
    w.u32(40);
    w.i32(3);
    w.i32(2);
    w.u16(1);
    w.u16(8);
    w.u32(0);
    w.u32(2 * rowBytes);
    w.i32(0);
    w.i32(0);
    w.u32(2);
    w.u32(0);
    w.u32(0x000000FF);  // palette 0: blue
    w.u32(0x00FFFFFF);  // palette 1: white
    for (std::uint32_t i = 0; i < gap; ++i) w.u8(0xEE);
    for (std::uint8_t v : std::vector<std::uint8_t>{0, 1, 0, 0, 1, 1, 0, 0}) w.u8(v);
    return std::move(w.bytes());
}

std::vector<std::uint8_t> gifBytes() { return {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'}; }

std::vector<std::uint8_t> waveBytes() {
    return {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
}

std::vector<std::uint8_t> iconBytes() { return {0, 0, 1, 0, 0, 0}; }

}  // namespace rc_test
