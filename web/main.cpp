// The page's program: the game in a device whose root is the browser's storage, installed there on every start
// as the handheld's installer would have (the record of its folder and the language packs packed with the page).
#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/core/utf.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/host/browser/page_events.h"
#include "platform/system.h"
#include "replay/daily.h"
#include "replay/share_code.h"
#include "replay/verify.h"
#include "res/resources.h"
#include "shell/app.h"
#include "shell/launch.h"
#include "store/replay_files.h"
#include "store/settings.h"

namespace fs = std::filesystem;

namespace {

// Where the page mounts the browser's storage, and where it packs the language packs.
const fs::path DeviceRoot = "/device";
const fs::path PackedPacks = "/packs";
constexpr std::u16string_view InstallerKey = u"\\SOFTWARE\\Apps\\Brellix Quorble";
constexpr std::u16string_view GameFolder = u"\\Program Files\\Quorble";

std::vector<char> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::vector<char>{};
}

// The packs of this page into the game's folder, each through a temporary and a rename, unless the same bytes
// are there; the folder recorded once. A pack the page no longer has stays, as the desktop's installer leaves it.
void install() {
    std::error_code ec;
    const fs::path folder = DeviceRoot / "Program Files" / "Quorble";
    fs::create_directories(folder, ec);
    for (const auto& entry : fs::directory_iterator(PackedPacks, ec)) {
        const std::vector<char> bytes = readAll(entry.path());
        const fs::path target = folder / entry.path().filename();
        if (bytes.empty() || readAll(target) == bytes) continue;
        const fs::path temp = fs::path(target).concat("~new");
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        out.close();
        if (out) fs::rename(temp, target, ec);
        if (!out || ec) std::fprintf(stderr, "quorble: cannot install %s\n", target.filename().c_str());
    }
    if (!readInstallDir().empty()) return;
    plat::RegKey* key = nullptr;
    if (plat::regCreateKey(InstallerKey, &key)) {
        plat::regSetString(key, u"InstallDir", GameFolder);
        plat::regCloseKey(key);
    }
}

}  // namespace

// The page's events, from the browser's thread (see platform/host/browser/page_events.h for the fields).
extern "C" EMSCRIPTEN_KEEPALIVE void quorble_web_event(int kind, double x, double y, int code, int down, int typed,
                                                       int modifiers) {
    plat::web::PageEvent e;
    e.kind = plat::web::PageEvent::Kind(kind);
    e.x = x;
    e.y = y;
    e.code = std::uint32_t(code);
    e.down = down != 0;
    e.typed = char16_t(typed);
    e.ctrl = (modifiers & 1) != 0;
    e.shift = (modifiers & 2) != 0;
    e.alt = (modifiers & 4) != 0;
    plat::web::pushEvent(e);
}

// The page's "Copy replay link": the last game's code, as --last-replay prints it, handed to
// Module.quorbleLastReplay (an empty text when no game has been played here). The files are read on a thread of
// its own, since the browser's thread serves the file system the device's threads wait on.
extern "C" EMSCRIPTEN_KEEPALIVE void quorble_web_last_replay() {
    std::thread([] {
        replay::Replay last;
        const std::string code = readLastReplay(last) ? replay::encodeCode(last) : std::string();
        MAIN_THREAD_EM_ASM({ Module.quorbleLastReplay(UTF8ToString($0), $1); }, code.c_str(), last.ended ? 1 : 0);
    }).detach();
}

namespace {

// The page's own note when a replay link is refused (the page has no standard error to read).
void refuseReplay(const std::string& error) {
    std::fprintf(stderr, "quorble: the replay is refused: %s\n", error.c_str());
    MAIN_THREAD_EM_ASM({ Module.quorbleSay('replay', 'This replay link cannot be watched: it is damaged, or it is ' +
                                           'not a game that Quorble played (' + UTF8ToString($0) + ').'); },
                       error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    plat::DeviceOptions options;
    bool exitNow = false;
    std::string error;
    // The page's address asks for a replay or the daily board as the desktop's command line does.
    Launch& launch = currentLaunch();
    if (!takeLaunchOptions(argc, argv, launch, error) ||
        !plat::parseDeviceOptions(argc, argv, options, exitNow, error)) {
        std::fprintf(stderr, "quorble: %s\n", error.c_str());
        return 2;
    }
    if (launch.kind == Launch::Kind::Verify || launch.kind == Launch::Kind::LastReplay ||
        launch.kind == Launch::Kind::Submit) {
        std::fprintf(stderr, "quorble: the page does not take --verify, --last-replay or --submit\n");
        return 2;
    }
    // A link's code is data, never a file's name: read and checked before the device starts.
    if (launch.kind == Launch::Kind::Watch) {
        const replay::Verdict verdict =
            replay::verifyCode(launch.source, replay::utcDate(plat::fileTimeNow()), &launch.replay);
        if (!verdict.replays) {
            refuseReplay(verdict.reason);
            MAIN_THREAD_EM_ASM({ Module.quorbleEnded($0); }, 2);
            return 2;
        }
    }
    // A scripted run (a test's) names its shots and dumps relative to the folder the test handed over.
    std::error_code ec;
    if (fs::is_directory("/test", ec)) fs::current_path("/test", ec);
    options.root = DeviceRoot;
    plat::setDeviceRoot(DeviceRoot);
    install();
    plat::setAppModuleBytes(quorbleResources());
    // A page may be ended without warning and never reaches a shutdown's save: the game keeps a checkpoint.
    programOptions().checkpoint = true;
    // A daily game's end reaches the page as the event "quorble-daily-ended" (web/board_offer.js offers to put it
    // on the day's board when a score server serves the page).
    programOptions().dailyScoreFiled = [](const replay::Replay& game, const std::u16string& name) {
        const std::string code = replay::encodeCode(game);
        const std::string utf8 = plat::core::utf16ToUtf8(name);
        MAIN_THREAD_EM_ASM({
            window.dispatchEvent(new CustomEvent('quorble-daily-ended', {
                detail: { code: UTF8ToString($0), name: UTF8ToString($1), extreme: $2 !== 0, date: $3 } }));
        }, code.c_str(), utf8.c_str(), game.extreme ? 1 : 0, int(game.dailyDate));
    };
    int code = plat::runDevice(options, runProgram);
    if (code == 0) code = launchStatus();
    MAIN_THREAD_EM_ASM({ Module.quorbleEnded($0); }, code);
    return code;
}
