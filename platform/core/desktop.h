// The desktop window: an SDL window showing the device's screen scaled up, feeding it stylus and key input.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace plat::core {

class Kernel;

// SDL wants its window and event pump on the thread that set up video: open, run and close it on the
// process's main thread, with the program on a thread of its own.
class DesktopWindow {
public:
    DesktopWindow() = default;
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;
    ~DesktopWindow() { close(); }

    bool open(const DeviceOptions& options, std::string& error);
    // Presents frames at 60 Hz and delivers input until the device shuts down.
    void run(Kernel* kernel);
    void close();

private:
    void present(Kernel* kernel);
    void handle(const SDL_Event& event);
    void toggleFullscreen();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint32_t raiseEvent_ = 0;
    bool videoUp_ = false;
    std::vector<std::uint16_t> frame_;
};

}  // namespace plat::core
