// A tiny 8-bit DIB shared by the bitmap resource tests and the resource compiler's BMP tests.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/data/byte_io.h"

namespace testing_support {

// Bytes of sampleDib() before its pixels: the 40-byte header and two palette entries.
constexpr std::size_t SampleDibHeaderBytes = 48;

// 3 x 2 pixels, palette 0 blue and 1 white, rows stored bottom-up: top row blue, white, white;
// bottom row blue, white, blue.
inline std::vector<std::uint8_t> sampleDib() {
    plat::bytes::Writer w;
    w.u32(40);
    w.i32(3);
    w.i32(2);
    w.u16(1);
    w.u16(8);
    w.u32(0);
    w.u32(8);
    w.i32(0);
    w.i32(0);
    w.u32(2);
    w.u32(0);
    w.u32(0x000000FF);
    w.u32(0x00FFFFFF);
    for (std::uint8_t v : std::vector<std::uint8_t>{0, 1, 0, 0, 0, 1, 1, 0}) w.u8(v);
    return std::move(w.bytes());
}

}  // namespace testing_support
