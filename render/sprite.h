// One 20-frame sprite strip per cell value, kept selected in its own memory context.
#pragma once

#include <cstdint>

#include "platform/gfx.h"

class BubbleSprite {
public:
    BubbleSprite() = default;
    BubbleSprite(const BubbleSprite&) = delete;
    BubbleSprite& operator=(const BubbleSprite&) = delete;
    virtual ~BubbleSprite();

    plat::Bitmap* hbmStrip = nullptr;
    plat::Dc* hdcStrip = nullptr;

    // Decodes IMAGE id of the program into the strip; true when a bitmap was obtained.
    bool load(std::int32_t id);
    // Copies frame `frame` (0..19) to dc at (x, y), leaving out its top `crop` rows (0..23).
    void draw(plat::Dc* dc, std::int32_t x, std::int32_t y, std::int32_t frame, std::int32_t crop) const;
};
