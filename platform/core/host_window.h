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

    // Presents frames when the screen changes (at most FramesPerSecond a second, and a frame boundary for every
    // thread that waits for one) and delivers input, until the device shuts down. On the thread that opened it.
    virtual void run(Kernel* kernel) = 0;
};

// Opens the window on the calling thread, the process's main thread (SDL wants its window and event pump on the
// thread that set up video), or says in `error` why there is none. `afterFirstFrame` runs on that thread once the
// first frame has been presented: work the first picture need not wait for.
std::unique_ptr<HostWindow> openHostWindow(const DeviceOptions& options, std::function<void()> afterFirstFrame,
                                           std::string& error);

}  // namespace plat::core
