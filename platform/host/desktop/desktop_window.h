// The desktop window: an SDL window showing the device's screen scaled up, feeding it stylus and key input.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/host_window.h"
#include "platform/core/view.h"
#include "platform/device.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;
union SDL_Event;

namespace plat::core {

// SDL wants its window and event pump on the thread that set up video: open, run and close it on the
// process's main thread, with the program on a thread of its own.
// The screen is scaled by our own sharp scaler into SDL's window surface (shared memory on X11, no GL); setting
// QUORBLE_RENDERER=gl (or another SDL render driver's name) shows it through an SDL renderer instead.
class DesktopWindow final : public HostWindow {
public:
    DesktopWindow(const DeviceOptions& options, std::function<void()> afterFirstFrame);
    ~DesktopWindow() override { close(); }

    bool open(std::string& error) override;
    void run(Kernel* kernel) override;

private:
    void close();
    void frame(Kernel* kernel);
    void show(std::int32_t top, std::int32_t bottom);
    bool showOnSurface(std::int32_t top, std::int32_t bottom);
    void showWithRenderer();
    void handle(const SDL_Event& event);
    void setFullscreen(bool on);
    void toggleFullscreen();
    Point toScreen(double x, double y);  // window coordinates (points) to the device screen
    void updateVisibility();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    std::uint32_t raiseEvent_ = 0;
    std::uint32_t wakeEvent_ = 0;
    bool videoUp_ = false;
    bool hidden_ = false;      // minimised or hidden: nothing is presented
    bool needFull_ = true;     // the whole window must be drawn again (new, exposed, resized, restored)
    bool mouseDown_ = false;
    bool fingerDown_ = false;
    std::int64_t finger_ = 0;
    ViewTransform view_;
    struct {
        int x = 0, y = 0, w = 0, h = 0;
    } windowed_;  // where the window was before it was made as large as the screen for full screen
    bool resizedForFullscreen_ = false;
    Scaler scaler_;
    std::vector<std::uint16_t> frame_;
    std::vector<std::uint32_t> staging_;  // for window surfaces that are not 32-bit XRGB
    std::function<void()> afterFirstFrame_;
    int scale_ = 0;
    bool fullscreen_ = false;
    std::string askedDriver_;  // SDL_VIDEODRIVER, as the process started
    bool driverAsked_ = false;
};

}  // namespace plat::core
