// The share code: a replay as one URL-safe line (versioned, checksummed binary in unpadded base64url).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "replay/replay.h"

namespace replay {

// The longest code a reader accepts; a whole game is a few hundred characters.
constexpr std::size_t MaxCodeLength = 1 << 20;

std::vector<std::uint8_t> encodeBinary(const Replay& replay);
// Reads the binary form; false with a message for the player in `error` when it is damaged or foreign.
bool decodeBinary(const std::uint8_t* data, std::size_t size, Replay& out, std::string& error);

std::string encodeCode(const Replay& replay);
// The text of any bytes: unpadded base64url, as a code carries the binary form.
std::string codeText(const std::vector<std::uint8_t>& bytes);
// Accepts the code alone or at the end of an address ("...#replay=CODE"), with white space around it.
bool decodeCode(std::string_view text, Replay& out, std::string& error);

// CRC-32 (the zlib polynomial) of the bytes.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size);

}  // namespace replay
