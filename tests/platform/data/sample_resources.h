// A small compiled resource container with one entry of every structured kind, for runtime tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace data_test {

// String 40003 = `game`, accelerators 106, menu 107 (Game: New Game, separator, Language: English),
// dialog 177 with two controls, raw data 107 and an image 127.
std::vector<std::uint8_t> sampleContainer(const std::u16string& game = u"Game");

}  // namespace data_test
