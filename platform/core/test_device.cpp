// The tests' device: a fresh headless run per call, with the script driver's input at hand.
#include "platform/core/test_device.h"

#include <cstdlib>
#include <system_error>

#include "platform/core/compositor.h"
#include "platform/core/device_run.h"
#include "platform/core/input.h"
#include "platform/core/kernel.h"
#include "platform/core/script.h"
#include "platform/files.h"

namespace plat::test {
namespace {

// Runs a test's own function as the program of a headless device. The constructor settles on a
// root folder, and each run() parses the script, fills the settings, hands both to runProgram and
// keeps the outcome for the accessors. The free functions look up the current kernel or pass input
// to the core, so they belong inside a run; without a kernel the frame queries return empty
// values. A temporary root stays until the destructor, so several runs of one object share it.
std::filesystem::path makeTemporaryRoot() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorble-test-XXXXXX";
    // mkdtemp replaces the six X in place, so the pattern holds the real path afterwards. On
    // failure the path stays empty.
    if (!mkdtemp(pattern.data())) return {};
    return pattern;
}

}  // namespace

TestDevice::TestDevice(TestDeviceOptions options) : options_(std::move(options)) {
    if (options_.root.empty()) {
        root_ = makeTemporaryRoot();
        ownsRoot_ = true;
    } else {
        root_ = options_.root;
        std::error_code ec;
        // The error code overload does not throw, and a failure here goes unreported. A folder
        // given by the caller is not removed afterwards.
        std::filesystem::create_directories(root_, ec);
    }
}

TestDevice::~TestDevice() {
    // The root is empty when no temporary folder could be made, and then there is nothing to
    // remove.
    if (ownsRoot_ && !root_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
}

int TestDevice::run(const std::function<int()>& main, const std::vector<std::string>& script) {
    scriptError_.clear();
    leftoverThreads_ = 0;
    core::Script parsed;
    if (!script.empty()) {
        std::string text;
        for (const std::string& line : script) text += line + "\n";
        // A bad line returns before the device starts, so main does not run at all.
        if (!core::parseScript(text, "test script", parsed, scriptError_)) return 2;
    }
    setDeviceRoot(root_);
    core::RunSettings settings;
    settings.kernel.virtualTime = options_.virtualTime;
    settings.kernel.startFileTime = options_.startFileTime;
    settings.root = root_;
    settings.singleInstance = options_.singleInstance;
    // Points at the local variable, which outlives the call to runProgram.
    settings.script = script.empty() ? nullptr : &parsed;
    const core::RunResult result = core::runProgram(settings, main);
    scriptError_ = result.scriptError;
    leftoverThreads_ = result.leftoverThreads;
    return result.exitCode;
}

void stylusDown(std::int32_t x, std::int32_t y) { core::injectStylus(core::StylusAction::Down, {x, y}); }
void stylusMove(std::int32_t x, std::int32_t y) { core::injectStylus(core::StylusAction::Move, {x, y}); }
void stylusUp(std::int32_t x, std::int32_t y) { core::injectStylus(core::StylusAction::Up, {x, y}); }

// Returns without settling after the release; call settle() before checking what the tap did.
void tap(std::int32_t x, std::int32_t y) {
    stylusDown(x, y);
    settle();
    stylusUp(x, y);
}

void typeText(std::u16string_view text) { core::typeKeys(text); }

bool pressKey(std::string_view name) {
    std::uint32_t code = 0;
    char16_t typed = 0;
    core::KeyModifiers modifiers;
    // An unknown name returns before any key is sent.
    if (!core::parseKeyName(name, code, typed, modifiers)) return false;
    core::strokeKey(code, typed, modifiers);
    return true;
}

void closeProgram() { core::requestClose(); }

void settle() {
    core::Kernel* k = core::kernel();
    core::DeviceThread* me = core::self();
    // Does nothing when called from a thread that is not a device thread.
    if (!k || !me) return;
    core::Lock lock(k->mutex);
    k->settle(lock, me);
}

Bitmap captureScreen() { return core::captureScreen(); }

FrameCounts frameCounts() {
    core::Kernel* k = core::kernel();
    if (!k) return {};
    core::Lock lock(k->mutex);
    return {k->composedFrames, k->shownFrames};
}

void logFrames(bool on) {
    core::Kernel* k = core::kernel();
    if (!k) return;
    core::Lock lock(k->mutex);
    k->logFrames = on;
    // Switching either way empties the log, so read presentedFrames() before turning it off.
    k->frameLog.clear();
}

std::vector<std::uint64_t> presentedFrames() {
    core::Kernel* k = core::kernel();
    if (!k) return {};
    core::Lock lock(k->mutex);
    return k->frameLog;
}

LiveObjects liveObjects() {
    LiveObjects objects;
    if (core::Kernel* k = core::kernel()) {
        core::Lock lock(k->mutex);
        objects.windows = k->windows.size();
        objects.destroyedWindowsKept = k->graveyard.size();
    }
    // These two counters do not belong to a kernel, so they are filled in even when none is
    // running.
    objects.contexts = LiveCount<Dc>::now.load();
    objects.bitmaps = LiveCount<Bitmap>::now.load();
    return objects;
}

}  // namespace plat::test
