// The keys of the soft input panel: where each one lies on the 240 x 80 panel and what it types.
#pragma once

#include <cstdint>
#include <span>

#include "platform/geometry.h"

namespace plat {

struct PanelKey {
    enum class Kind { Char, Back, Return, Shift, Space, Left, Right } kind = Kind::Char;
    char16_t normal = 0;   // Char keys: the character typed
    char16_t shifted = 0;  // ... and with Shift
    Rect box;              // panel coordinates
};

constexpr std::int32_t InputPanelWidth = 240;
constexpr std::int32_t InputPanelHeight = 80;

std::span<const PanelKey> panelKeys();
// The key under a panel point; null between keys or outside.
const PanelKey* panelKeyAt(Point p);

}  // namespace plat
