// One run of a program on a fresh device.
#include "platform/core/device_run.h"

#include "platform/core/instance.h"

namespace plat::core {

namespace {

// Starts a kernel, runs the program on a device thread beside an optional script driver, and turns
// the way it ended into a RunResult. The single-instance server starts first, because its answer
// decides whether the program may run. The calling thread then hosts the window, if there is one,
// and waits for the end before the server is stopped and the kernel retired.
RunResult runUnguarded(const RunSettings& settings, const std::function<int()>& program) {
    RunResult result;
    Kernel* k = startKernel(settings.kernel);
    InstanceServer server;
    bool mayRun = true;
    if (settings.singleInstance) {
        const InstanceServer::Start start = server.start(k, settings.root);
        mayRun = start != InstanceServer::Start::NoAnswer;
        Lock lock(k->mutex);
        // Another running copy does not stop this one: its socket is kept in the kernel and the
        // program still starts.
        k->instanceSocket = start == InstanceServer::Start::OtherCopy ? server.otherSocket() : std::string();
        k->servesInstance = start == InstanceServer::Start::Serving;
    }
    if (!mayRun) {
        result.exitCode = 1;
        retireKernel(k);
        return result;
    }
    int scriptCode = 0;
    DeviceThread* main = nullptr;
    DeviceThread* driver = nullptr;
    {
        Lock lock(k->mutex);
        main = k->spawn([&program] { return std::uint32_t(program()); }, true, false);
        if (main && settings.script) {
            driver = k->spawn(
                [&settings, &scriptCode, &result] {
                    scriptCode = runScript(*settings.script, result.scriptError);
                    return 0u;
                },
                false, true);
        }
    }
    if (main) {
        if (settings.host) settings.host(k);
        Lock lock(k->mutex);
        // The driver must have ended too, because its lambda writes to `scriptCode` and `result`,
        // which live on this stack frame.
        k->ended.wait(lock, [&] {
            return (k->programEnded() || k->shuttingDown()) && (!driver || driver->state == ThreadState::Ended);
        });
        // A failed script outranks the program's own exit code: script 3 and program 0 give 3. A
        // shutdown without the program ending gives 1, or 4 when the device stalled.
        result.exitCode = scriptCode != 0 ? scriptCode : k->programEnded() ? k->programExitCode() : 1;
        if (k->stalled() && !k->programEnded()) {
            result.exitCode = scriptCode != 0 ? scriptCode : 4;
            if (result.scriptError.empty())
                result.scriptError = "the device stalled: every thread waits and nothing is due to wake one";
        }
        for (auto& t : k->threads())
            if (t->state != ThreadState::Ended) ++result.leftoverThreads;
    } else {
        result.exitCode = 1;
        result.scriptError = "the device could not start the program's thread";
    }
    server.stop();
    retireKernel(k);
    return result;
}

}  // namespace

RunResult runProgram(const RunSettings& settings, const std::function<int()>& program) {
    try {
        return runUnguarded(settings, program);
    } catch (const std::exception& e) {
        // A thread that cannot be made or memory that cannot be had while the device starts.
        endForLackOf(e);
    }
}

}  // namespace plat::core
