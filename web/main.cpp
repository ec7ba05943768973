// The page's program: the game in a device whose root is the browser's storage, installed there on every start
// as the handheld's installer would have (the record of its folder and the language packs packed with the page).
// A daily board opened from a link plays on a device of its own, so that the player's own game waits untouched.
#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lang/language_choice.h"
#include "platform/core/kernel.h"
#include "platform/core/utf.h"
#include "platform/device.h"
#include "platform/files.h"
#include "platform/host/browser/page_events.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "replay/daily.h"
#include "replay/share_code.h"
#include "replay/verify.h"
#include "res/resources.h"
#include "shell/app.h"
#include "shell/launch.h"
#include "store/replay_files.h"
#include "store/settings.h"
#include "web/language_tags.h"

namespace fs = std::filesystem;

namespace {

// Where the page mounts the browser's storage (the player's device, and the daily board's), and where it packs
// the language packs.
const fs::path DeviceRoot = "/device";
const fs::path DailyRoot = "/daily";
const fs::path PackedPacks = "/packs";
constexpr std::u16string_view InstallerKey = u"\\SOFTWARE\\Apps\\Brellix Quorble";
constexpr std::u16string_view GameFolder = u"\\Program Files\\Quorble";

std::vector<char> readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return in ? std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) : std::vector<char>{};
}

// The languages the browser prefers, most wanted first (navigator.languages).
std::vector<std::string> browserLanguages() {
    char text[512] = {};
    MAIN_THREAD_EM_ASM({ stringToUTF8((navigator.languages || [navigator.language || '']).join(','), $0, $1); },
                       text, int(sizeof text));
    std::vector<std::string> tags;
    std::istringstream list(text);
    for (std::string tag; std::getline(list, tag, ',');) tags.push_back(tag);
    return tags;
}

// The packs of this page into the game's folder, each through a temporary and a rename, unless the same bytes
// are there; the folder recorded once. A pack the page no longer has stays, as the desktop's installer leaves it.
// On the first start the browser's language chooses the pack.
void install(const fs::path& root) {
    std::error_code ec;
    const fs::path folder = root / "Program Files" / "Quorble";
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
    if (!languageRecorded()) {
        createSettingsKeys();
        writeLanguageSetting(std::int32_t(choosePack(browserLanguages(), ShippedPackLanguages)));
    }
    if (!readInstallDir().empty()) return;
    plat::RegKey* key = nullptr;
    if (plat::regCreateKey(InstallerKey, &key)) {
        plat::regSetString(key, u"InstallDir", GameFolder);
        plat::regCloseKey(key);
    }
}

// The language's tag for the page's `lang`.
const char* languageTag(std::int32_t lcid) {
    for (const PackLanguage& p : ShippedPackLanguages) {
        if (std::int32_t(p.lcid) == lcid) return p.tag.data();
    }
    return "en";
}

// What the game shows, to the page's live region and its notes on what is playing (page_speech.js).
void tellPage(const GameStatus& s) {
    MAIN_THREAD_ASYNC_EM_ASM(
        {
            Module.quorbleStatus({screen : $0, extreme : !!$1, level : $2, score : $3, levelPoints : $4,
                                  levelTarget : $5, selCol : $6, selRow : $7, hintCol : $8, hintRow : $9,
                                  lang : UTF8ToString($10), dailyDate : $11, watching : !!$12, speed : $13,
                                  watchedToEnd : !!$14});
        },
        int(s.screen), s.extreme, s.level, s.score, s.levelPoints, s.levelTarget, s.selCol, s.selRow, s.hintCol,
        s.hintRow, languageTag(s.languageId), s.dailyDate, s.watching, s.speed, s.watchedToEnd);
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
        plat::core::quietWaits();
        replay::Replay last;
        const std::string code = readLastReplay(last) ? replay::encodeCode(last) : std::string();
        MAIN_THREAD_EM_ASM({ Module.quorbleLastReplay(UTF8ToString($0), $1); }, code.c_str(), last.ended ? 1 : 0);
    }).detach();
}

namespace {

// The page's own note when a replay link is refused (the page has no standard error to read).
void refuseReplay(const std::string& error) {
    std::fprintf(stderr, "quorble: the replay is refused: %s\n", error.c_str());
    MAIN_THREAD_EM_ASM({ Module.quorbleRefuse('This replay link cannot be watched: it is damaged, or it is not a ' +
                                              'game that Quorble played (' + UTF8ToString($0) + ').'); },
                       error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    plat::core::quietWaits();  // this thread presents the frames: it waits long between them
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
    const fs::path root = launch.kind == Launch::Kind::Daily ? DailyRoot : DeviceRoot;
    options.root = root;
    plat::setDeviceRoot(root);
    install(root);
    plat::setAppModuleBytes(quorbleResources());
    // A page may be ended without warning and never reaches a shutdown's save: the game keeps a checkpoint.
    programOptions().checkpoint = true;
    programOptions().status = tellPage;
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
