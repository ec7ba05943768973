// The play area's geometry and colours, shared by the effects, the popups and the full screens.
#pragma once

#include <cstdint>

#include "platform/gfx.h"

namespace render {

constexpr std::int32_t PlayWidth = 240;
constexpr std::int32_t PlayHeight = 268;   // board and score bar
constexpr std::int32_t BoardPixels = 240;  // the board is square
constexpr plat::Colour Yellow = 0x00FFFF;

}  // namespace render
