// A headless device holding a Game with its window, menu bar, pictures and glyphs, for stepping it tick by tick.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "platform/core/test_device.h"
#include "platform/sound.h"

struct RigOptions {
    bool startThread = false;         // run the real animation thread instead of stepping ticks by hand
    std::vector<std::string> script;  // input fed by the device's script driver once the window exists
    plat::test::TestDeviceOptions device;
    std::function<void()> beforeGame;  // runs inside the device before the Game is built (files, registry)
};

// Builds everything the game draws with inside a fresh device, runs body on the device's main thread, then
// stops the thread (when started) and tears down. Returns the device's result: 0, or non-zero after a script
// failure. Test assertions made inside body count as usual.
int withGame(const std::function<void(Game&)>& body, const RigOptions& options = {});

// Loads a board picture (board/board_text.h format) and puts every cell record at rest.
void loadBoard(Game& game, std::string_view picture);

// Ticks until pred holds; returns the ticks taken, or -1 after limit ticks.
std::int32_t tickUntil(Game& game, const std::function<bool()>& pred, std::int32_t limit = 1000);

// The ids of the cues started or dropped, in order (stops are left out).
std::vector<std::uint32_t> cuesAsked();
// How many stops were issued.
std::int32_t stopsIssued();

// A stylus position as window messages carry it.
inline plat::LParam at(std::int32_t x, std::int32_t y) { return plat::packPoint(x, y); }
// The middle of a cell.
inline plat::LParam cellAt(std::int32_t col, std::int32_t row) { return at(col * 24 + 12, row * 24 + 12); }

// A board picture from a cell function: -1 empty, 0..4 colours, 5 black, 6 bomb.
std::string pictureOf(const std::function<std::int32_t(std::int32_t col, std::int32_t row)>& cell);
// Colours 1..4 laid out so that no two neighbours match; nothing pops on it.
std::int32_t noGroups(std::int32_t col, std::int32_t row);
