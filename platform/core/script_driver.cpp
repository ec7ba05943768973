// The script driver: a device thread that feeds a script's input to the program and saves screenshots and dumps.
#include <fstream>

#include "platform/core/compositor.h"
#include "platform/core/input.h"
#include "platform/core/kernel.h"
#include "platform/core/script.h"
#include "platform/image.h"
#include "platform/system.h"
#include "platform/window.h"

namespace plat::core {
namespace {

// A program that keeps running this long after its script has ended is taken to be stuck.
constexpr Micros EndLimit = Micros(600) * 1000 * 1000;

// Holds the kernel lock just for this one call, so the input that runCommand injects next goes in
// without it.
void settleDevice(Kernel* k, DeviceThread* me) {
    Lock lock(k->mutex);
    k->settle(lock, me);
}

// Both flags are read under one lock, but the answer can be out of date once it is released. The
// closing loop of runScript therefore tests them again under a lock it holds.
bool programGone(Kernel* k) {
    Lock lock(k->mutex);
    return k->programEnded() || k->shuttingDown();
}

bool runCommand(Kernel* k, DeviceThread* me, const ScriptCommand& c, const std::string& name, std::string& error) {
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(c.line) + ": " + what + ": '" + c.text + "'";
        return false;
    };
    switch (c.kind) {
    case ScriptCommand::Kind::Down:
        injectStylus(StylusAction::Down, c.point);
        break;
    case ScriptCommand::Kind::Move:
        injectStylus(StylusAction::Move, c.point);
        break;
    case ScriptCommand::Kind::Up:
        injectStylus(StylusAction::Up, c.point);
        break;
    case ScriptCommand::Kind::Tap:
        injectStylus(StylusAction::Down, c.point);
        // The other threads handle the press before the release arrives. The release itself is
        // settled by runScript ahead of the next command.
        settleDevice(k, me);
        injectStylus(StylusAction::Up, c.point);
        break;
    case ScriptCommand::Kind::Key:
        typeKeys(c.typed);
        break;
    case ScriptCommand::Kind::Press:
        strokeKey(c.keyCode, c.keyChar, c.modifiers);
        break;
    case ScriptCommand::Kind::Wait:
        sleepMs(c.ms);
        break;
    case ScriptCommand::Kind::Shot:
        if (!writePng(captureScreen(), c.path)) return fail("cannot write the screenshot " + c.path);
        break;
    case ScriptCommand::Kind::Dump: {
        const auto dumper = stateDumper();
        // Calling an empty std::function would throw, so an unregistered dumper is reported as a
        // failed command.
        if (!dumper) return fail("the program registered no state dumper");
        const std::string text = dumper();
        std::ofstream out(c.path, std::ios::binary | std::ios::trunc);
        out << text;
        // Closing flushes the buffer, so the test below catches a late write error as well as a
        // failed open.
        out.close();
        if (!out) return fail("cannot write the dump " + c.path);
        break;
    }
    case ScriptCommand::Kind::Quit:
        requestClose();
        break;
    }
    return true;
}

}  // namespace

// Runs in three stages: wait for a window, feed the commands one by one, then wait for the program
// to end. Returns 2 for a wrong thread or a failed command, and 3 when the end does not come in
// time.
int runScript(const Script& script, std::string& error) {
    Kernel* k = kernel();
    DeviceThread* me = self();
    if (!k || !me) {
        error = script.name + ": the script driver must run on a device thread";
        return 2;
    }
    {
        Lock lock(k->mutex);
        // The end of the program counts as a start too, otherwise a program that never opens a
        // window would keep the driver waiting.
        auto started = [k] { return k->anyWindowCreated || k->programEnded() || k->shuttingDown(); };
        while (!started()) k->wait(lock, me, started, std::nullopt);
    }
    int result = 0;
    for (const ScriptCommand& c : script.commands) {
        // Commands left over when the program ends by itself are skipped without an error, and the
        // result stays 0.
        if (programGone(k)) break;
        settleDevice(k, me);  // the program finishes what earlier input started
        if (!runCommand(k, me, c, script.name, error)) {
            result = 2;
            // The program is asked to close even after a failure, because the loop below still
            // waits for its end.
            requestClose();
            break;
        }
        if (c.kind == ScriptCommand::Kind::Quit) break;
    }
    Lock lock(k->mutex);
    const Micros limit = k->now() + EndLimit;
    while (!k->programEnded() && !k->shuttingDown()) {
        if (k->now() >= limit) {
            // An earlier command's message is kept, though the return value is then 3 and no
            // longer 2.
            if (error.empty()) error = script.name + ": the program did not end within 600 s of device time after the script";
            k->beginShutdown();
            return 3;
        }
        k->wait(lock, me, [k] { return k->programEnded(); }, limit);
    }
    return result;
}

}  // namespace plat::core
