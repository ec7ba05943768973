// The host's window over the device's screen, which every host supplies: an SDL window on the desktop
// (platform/host/desktop/), the page's canvas in the browser (platform/host/browser/).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/device.h"

namespace plat::core {

class Kernel;

class HostWindow {
public:
    HostWindow() = default;
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;
    virtual ~HostWindow() = default;

    // Opens the window on the thread that runs it, or says in `error` why none can be opened.
    virtual bool open(std::string& error) = 0;
    // Presents frames when the screen changes (at most FramesPerSecond a second, and a frame boundary for every
    // thread that waits for one) and delivers input, until the device shuts down.
    virtual void run(Kernel* kernel) = 0;
};

// Made on the process's main thread before any other thread starts (a host may set the environment the libraries
// it loads read), then opened and run on that thread (SDL wants its window and event pump on the thread that set
// up video) while the program starts beside it. `afterFirstFrame` runs on that thread once the first frame has
// been presented: work the first picture need not wait for.
std::unique_ptr<HostWindow> makeHostWindow(const DeviceOptions& options, std::function<void()> afterFirstFrame);

}  // namespace plat::core
