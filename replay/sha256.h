// SHA-256 (FIPS 180-4): the game key, a name no one can choose to clash with another game's, and the score
// server's hash of a player's key.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace replay {

class Sha256 {
public:
    Sha256();
    void add(const std::uint8_t* data, std::size_t size);
    void add(const std::vector<std::uint8_t>& bytes) { add(bytes.data(), bytes.size()); }
    // The digest in lower-case hex; the object is spent afterwards.
    std::string hex();

private:
    void block(const std::uint8_t* p);
    std::array<std::uint32_t, 8> h_;
    std::array<std::uint8_t, 64> buffer_{};
    std::size_t buffered_ = 0;
    std::uint64_t length_ = 0;
};

// The digest of `data` in lower-case hex.
std::string sha256Hex(std::string_view data);

}  // namespace replay
