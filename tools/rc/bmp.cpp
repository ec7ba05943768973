// BMP file to DIB: drops the file header and closes any gap before the pixels.
#include "bmp.h"

#include "platform/data/byte_io.h"

namespace rc {

namespace {

// Reads the headers of a BMP file just far enough to learn where its palette ends, then copies two
// ranges: header to palette, and pixels to the end of the file. The fields must be read in file
// order, since the reader moves on with each call, and those not needed are read only to step over
// them.
constexpr std::size_t FileHeaderSize = 14;
constexpr std::uint32_t CoreHeaderSize = 12;  // the old OS/2 header: 3-byte palette entries
constexpr std::uint32_t InfoHeaderSize = 40;
constexpr std::uint32_t BiBitfields = 3, BiAlphaBitfields = 6;

}  // namespace

bool bmpToDib(std::span<const std::uint8_t> file, std::vector<std::uint8_t>& dib, std::string& error) {
    plat::bytes::Reader in(file);
    const std::uint8_t b = in.u8(), m = in.u8();
    in.u32();  // file size: often wrong in the wild, and not needed
    in.u32();
    const std::uint32_t pixelOffset = in.u32();
    const std::uint32_t headerSize = in.u32();
    if (!in.ok() || b != 'B' || m != 'M') {
        error = "not a BMP file";
        return false;
    }
    std::uint64_t paletteBytes = 0, maskBytes = 0;
    if (headerSize == CoreHeaderSize) {
        in.u16();
        in.u16();
        in.u16();
        const std::uint16_t bits = in.u16();
        // Two bytes of width, height and planes come first, then the depth: 8 bits give 256
        // entries of 3 bytes, 768 in all. Deeper images have no palette here.
        paletteBytes = bits <= 8 ? (std::uint64_t(1) << bits) * 3 : 0;
    } else if (headerSize >= InfoHeaderSize) {
        in.i32();
        in.i32();
        in.u16();
        const std::uint16_t bits = in.u16();
        const std::uint32_t compression = in.u32();
        in.u32();
        in.u32();
        in.u32();
        const std::uint32_t coloursUsed = in.u32();
        // With the 40-byte header the colour masks follow it as separate 4-byte values, three or
        // four of them; a longer header already counts them in its own size.
        if (headerSize == InfoHeaderSize && compression == BiBitfields) maskBytes = 12;
        if (headerSize == InfoHeaderSize && compression == BiAlphaBitfields) maskBytes = 16;
        // A count of 0 means the full palette for the depth. An 8-bit image then has 256 * 4 =
        // 1024 bytes, and headerEnd becomes 14 + 40 + 1024 = 1078.
        const std::uint64_t entries = coloursUsed != 0 ? coloursUsed : (bits <= 8 ? std::uint64_t(1) << bits : 0);
        paletteBytes = entries * 4;
    } else {
        error = "BMP file has an unknown header";
        return false;
    }
    // Summed in 64 bits, so that huge sizes in a damaged file cannot wrap round and pass the check
    // below.
    const std::uint64_t headerEnd = FileHeaderSize + std::uint64_t(headerSize) + maskBytes + paletteBytes;
    if (!in.ok() || headerEnd > file.size() || pixelOffset < headerEnd || pixelOffset > file.size()) {
        error = "BMP file is damaged (its header, palette and pixels do not fit)";
        return false;
    }
    // The output is first touched here, so a refused file leaves dib as it was.
    dib.assign(file.begin() + FileHeaderSize, file.begin() + static_cast<std::ptrdiff_t>(headerEnd));
    dib.insert(dib.end(), file.begin() + pixelOffset, file.end());
    return true;
}

}  // namespace rc
