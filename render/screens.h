// The layout of the full screens: the level screens' second mouths and the high-score table's boxes.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

// The level picture k (0..2) a level shows, where its second mouth goes, and the last tick that changes it.
struct LevelMouth {
    std::int32_t k = 0;
    plat::Rect area;
    std::int32_t lastTick = 0;
};
LevelMouth levelMouth(std::int32_t level);

// The three text boxes of row i (0..9) of a high-score table.
struct ScoreTableRow {
    plat::Rect place;  // "%d." right-aligned
    plat::Rect name;   // left-aligned
    plat::Rect score;  // right-aligned
};
ScoreTableRow scoreTableRow(std::int32_t i);
