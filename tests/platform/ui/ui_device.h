// Running ui code on a test device: a second device thread plays the user (taps, keys, looks) while the main
// thread sits in a dialog's or a menu's loop.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/geometry.h"
#include "platform/surface.h"
#include "platform/system.h"
#include "platform/window.h"

namespace ui_test {

// Runs `steps` on a new device thread; join() waits for it. Between device threads one runs at a time.
class User {
public:
    explicit User(std::function<void()> steps);
    User(const User&) = delete;
    User& operator=(const User&) = delete;
    ~User();
    void join();
    bool done() const { return done_; }

private:
    std::function<void()> steps_;
    bool done_ = false;  // device threads take turns, so a plain flag is seen in order
    std::pair<std::function<void()>*, bool*> start_;
    plat::Thread* thread_ = nullptr;
};

// Lets the main thread handle what the user did (the device's threads take turns).
void letItRun();
// A tap as the desktop window delivers it, handled before the call returns.
void tapAt(std::int32_t x, std::int32_t y);
void type(std::u16string_view text);
void press(const std::string& key);

// A plain top-level window standing in for the game window: it records the commands, timers, taps and keys it
// receives.
struct Recorded {
    std::uint32_t message = 0;
    plat::WParam wParam = 0;
    std::uint64_t ms = 0;
};
plat::Window* makeGameWindow();
std::vector<Recorded>& recorded();
std::vector<std::uint32_t> commandsReceived();

// Dispatches what waits in the calling thread's queue (paints included) and returns when it is empty.
void pump();
// Keeps the calling (main) thread serving its windows until the user has done all the steps.
void serve(User& user);

plat::Colour screenPixel(const plat::Bitmap& screen, std::int32_t x, std::int32_t y);
// Writes the screen as a PNG into $QUORBLE_UI_SHOTS when that is set (for looking at by eye).
void saveShot(const plat::Bitmap& screen, const std::string& name);

}  // namespace ui_test
