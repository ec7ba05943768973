// The host program: parses the device options, hands over the compiled resources and runs the game in the device.
#include <iostream>
#include <string>

#include "platform/device.h"
#include "platform/files.h"
#include "platform/resources.h"
#include "platform/system.h"
#include "replay/daily.h"
#include "res/resources.h"
#include "shell/app.h"
#include "shell/first_start.h"
#include "shell/launch.h"
#include "shell/version.h"

namespace {

// The keys stand for the handheld's direction pad and action button (the same list as the manual page's KEYS).
constexpr const char* KeysHelp =
    "\n"
    "Keys:\n"
    "  Left, Right        on the title: choose Classic or Extreme\n"
    "  Return, Space      on the title: start the chosen game; in a game: tap the bubble under\n"
    "                     the cursor; on a score table: back to the title\n"
    "  arrow keys         in a game: show the keyboard cursor, then move it\n"
    "  Shift+arrow        in Extreme: swap the selected bubble with that neighbour\n"
    "  F1                 the rules\n"
    "  Ctrl+N             new game\n"
    "  F10, Alt           open the Game menu (arrows and Return choose, Escape closes)\n"
    "  Escape             close the rules or About\n"
    "  F11                full screen or a window\n"
    "  Ctrl+Q             quit (a game in play is saved)\n";

void printInfo(plat::InfoRequest request) {
    if (request == plat::InfoRequest::Version) {
        std::cout << "quorble " << QuorbleVersion << '\n';
        return;
    }
    std::cout << "Usage: quorble [OPTION]...\n"
                 "Quorble, a bubble-popping puzzle game: pop groups of touching bubbles of one colour.\n"
                 "The mouse is the stylus. Scores and a game left unfinished are kept in the game's folder.\n\n"
              << plat::deviceOptionsHelp(request == plat::InfoRequest::HelpAll) << launchOptionsHelp()
              << KeysHelp;
}

}  // namespace

int main(int argc, char** argv) {
    plat::DeviceOptions options;
    bool exitNow = false;
    std::string error;
    Launch& launch = currentLaunch();
    if (!takeLaunchOptions(argc, argv, launch, error) ||
        !plat::parseDeviceOptions(argc, argv, options, exitNow, error)) {
        std::cerr << "quorble: " << error << '\n';
        return 2;
    }
    if (exitNow) {
        printInfo(options.info);
        return 0;
    }
    // The device clock's date (--clock sets it), which the verifier takes as today.
    const std::uint32_t today = replay::utcDate(options.startFileTime.value_or(plat::fileTimeNow()));
    if (launch.kind == Launch::Kind::Verify) {
        return verifyReplay(launch.source, today);
    }
    if (launch.kind == Launch::Kind::Watch && !readCheckedReplay(launch.source, today, launch.replay, error)) {
        std::cerr << "quorble: the replay is refused: " << error << '\n';
        return 2;
    }
    installOnFirstStart(options.root.empty() ? plat::defaultDeviceRoot() : options.root);
    plat::setAppModuleBytes(quorbleResources());
    if (launch.kind == Launch::Kind::LastReplay || launch.kind == Launch::Kind::Submit) {
        // Read inside a device of its own, without a window: the files are where the game keeps them.
        options.headless = true;
        options.fast = true;
        options.scriptPath.clear();
        return plat::runDevice(options, launch.kind == Launch::Kind::Submit ? submitLastDaily : printLastReplay);
    }
    const int result = plat::runDevice(options, runProgram);
    return result != 0 ? result : launchStatus();
}
