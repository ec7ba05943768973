// Start-up of the device: the root folder, the host's window or none, sound wiring, the run itself.
#include "platform/device.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/compositor.h"
#include "platform/core/device_run.h"
#include "platform/core/host_window.h"
#include "platform/core/input.h"
#include "platform/core/script.h"
#include "platform/files.h"
#include "platform/sound.h"
#include "platform/system.h"

namespace plat {
namespace {

std::mutex g_dumperMutex;
std::function<std::string()> g_dumper;

bool deviceOver(core::Kernel* k) {
    core::Lock lock(k->mutex);
    return k->programEnded() || k->shuttingDown();
}

// The window could not be opened after all, with the program already starting beside it: it is asked to close,
// and the frame boundaries its threads wait for come on, with nothing shown, until it has ended.
void closeWithoutWindow(core::Kernel* k) {
    core::requestClose();
    std::vector<std::uint16_t> nothingShown;
    std::function<void()> noFirstFrame;
    while (!deviceOver(k)) {
        core::windowFrame(*k, true, false, nothingShown, [](std::int32_t, std::int32_t) {}, noFirstFrame);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000 / core::FramesPerSecond));
    }
}

// --root, else the root any program of the device takes without one.
std::filesystem::path chooseRoot(const std::filesystem::path& given) {
    return given.empty() ? defaultDeviceRoot() : given;
}

}  // namespace

void setStateDumper(std::function<std::string()> dumper) {
    std::lock_guard<std::mutex> guard(g_dumperMutex);
    g_dumper = std::move(dumper);
}

std::function<std::string()> core::stateDumper() {
    std::lock_guard<std::mutex> guard(g_dumperMutex);
    return g_dumper;
}

int runDevice(const DeviceOptions& options, const std::function<int()>& program) {
    std::filesystem::path root = chooseRoot(options.root);
    if (root.empty()) {
        std::fprintf(stderr, "quorble: no device root: give --root DIR or set QUORBLE_ROOT or HOME\n");
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(root, ec);
    if (!std::filesystem::is_directory(root, ec)) {
        std::fprintf(stderr, "quorble: cannot make the device root %s\n", root.string().c_str());
        return 1;
    }
    root = std::filesystem::absolute(root, ec).lexically_normal();
    setDeviceRoot(root);
    // Libraries the program loads (the setup library) find the same device; set before any thread starts.
    ::setenv("QUORBLE_ROOT", root.c_str(), 1);

    core::Script script;
    std::string error;
    if (!options.scriptPath.empty() && !core::loadScript(options.scriptPath, script, error)) {
        std::fprintf(stderr, "quorble: %s\n", error.c_str());
        return 2;
    }

    core::RunSettings settings;
    settings.kernel.virtualTime = options.headless && options.fast;
    settings.kernel.framesFromPresenter = !options.headless;
    settings.kernel.startFileTime = options.startFileTime;
    settings.root = root;
    settings.singleInstance = true;
    settings.script = options.scriptPath.empty() ? nullptr : &script;

    setSoundClock([] { return deviceMs(); });
    // The title's first frame needs no sound: the audio device opens once it is shown.
    auto openSound = [] {
        if (!openAudioOutput()) std::fprintf(stderr, "quorble: no sound device found; playing without sound\n");
    };
    // The program starts beside the window as it opens (its fonts, pictures and first screen need no window):
    // the first frame the window presents already shows the program's first screen.
    std::unique_ptr<core::HostWindow> window;
    bool windowFailed = false;
    if (!options.headless) {
        window = core::makeHostWindow(options, openSound);
        settings.host = [&window, &windowFailed](core::Kernel* k) {
            std::string why;
            if (window->open(why)) {
                window->run(k);
                return;
            }
            std::fprintf(stderr, "quorble: %s\n", why.c_str());
            windowFailed = true;
            closeWithoutWindow(k);
        };
    }
    const core::RunResult result = core::runProgram(settings, program);
    if (window) closeAudioOutput();
    window.reset();
    if (windowFailed) return 1;
    if (!result.scriptError.empty()) std::fprintf(stderr, "quorble: %s\n", result.scriptError.c_str());
    return result.exitCode;
}

}  // namespace plat
