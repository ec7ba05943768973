// A headless device with the program's resources and a Game drawing on a window of the play area's size.
#pragma once

#include <cstdint>
#include <functional>

#include "game/game.h"
#include "platform/gfx.h"

namespace render_test {

struct WindowRig {
    Game& game;
    plat::Window* window;

    // The window's client area as it stands now.
    plat::Bitmap capture() const;
};

// Runs body on the main thread of a fresh headless device with virtual time. The Game has the program's sprites,
// title pictures, score bar and digits loaded, a board surface, and a visible 240 x 268 window as hwndGame.
// Returns the device's result (0 when the body ran).
int withWindow(const std::function<void(WindowRig&)>& body);

// A picture of the program's resources, decoded as the game decodes it; the caller deletes it.
plat::Bitmap* decodeResourceImage(std::uint32_t id);

// True when the rectangle of `shown` at (x, y) holds the pixels of `picture` from (sx, sy).
bool sameAs(const plat::Bitmap& shown, std::int32_t x, std::int32_t y, const plat::Bitmap& picture, std::int32_t sx,
            std::int32_t sy, std::int32_t width, std::int32_t height);

}  // namespace render_test
