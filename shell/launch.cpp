// The game's own command-line options: replays, the daily board, the verifier and the last game's code.
#include "shell/launch.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "game/game.h"
#include "platform/core/navbar.h"
#include "platform/window.h"
#include "replay/board_replay.h"
#include "replay/daily.h"
#include "replay/share_code.h"
#include "replay/verify.h"
#include "store/replay_files.h"

namespace {

// Turns the game's own command-line options into one launch record and then carries out what it
// asks. takeLaunchOptions fills the record and strips argv before the device options are parsed.
// Verifying, printing and submitting finish with an exit status of their own and never reach
// startLaunch, which handles the launches that open the game. The record and the status below are
// shared by the whole program: main fills the record through currentLaunch, submitLastDaily and
// startLaunch read it, and startLaunch may set the status that main picks up after the device has
// ended.
Launch launch;
// Stays 0 unless startLaunch finds no replay to show. main returns it only when the device's own
// result is 0.
int status = 0;

// The whole text must be the number: from_chars skips no spaces and takes no plus sign, and
// stopping before the end counts as failure, so "8x" and "+8" are refused. A number too large for
// 32 bits fails through ec. On failure out keeps its value.
bool wholeNumber(std::string_view s, std::int32_t low, std::int32_t high, std::int32_t& out) {
    std::int32_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size() || v < low || v > high) return false;
    out = v;
    return true;
}

// Writes extreme only on a match. The --daily option relies on this: it tries the next argument
// here and keeps its default when that is something else.
bool ruleSet(std::string_view s, bool& extreme) {
    if (s != "classic" && s != "extreme") return false;
    extreme = s == "extreme";
    return true;
}

}  // namespace

const char* launchOptionsHelp() {
    return "\n"
           "Replays (a share code is one line of letters, digits, '-' and '_'; a FILE holds one):\n"
           "  --replay FILE|CODE     watch a replay in the window (Escape or Done ends it; Right and Left\n"
           "                         double and halve the pace, End shows its end at once)\n"
           "  --speed N              with --replay or --replay-score: N times the recorded pace\n"
           "  --last-replay          print the share code of the last game played\n"
           "  --replay-score classic|extreme N\n"
           "                         watch how the N-th best score of a table was made\n"
           "  --verify FILE|CODE     replay without a window and print what the game made, and whether it may\n"
           "                         stand on the board of its day\n"
           "  --daily [classic|extreme]\n"
           "                         play today's board (UTC), the same for everyone\n"
           "  --submit [URL]         put the last daily game on the score board of URL: opens its page in the\n"
           "                         browser (default http://127.0.0.1:8080/, the one scripts/serve starts)\n";
}

Launch& currentLaunch() { return launch; }
int launchStatus() { return status; }

// Compacts argv in place: arguments that are not the game's own move down to argv[kept]. As kept
// never passes i, no unread argument is overwritten. With "--daily extreme X" after the program's
// name, X ends up in argv[1] and argc becomes 2. On failure argc is unchanged, but argv and out
// may be partly rewritten, so the caller must stop there.
bool takeLaunchOptions(int& argc, char** argv, Launch& out, std::string& error) {
    out = Launch{};
    int kept = 1;
    bool chosen = false;
    bool speedGiven = false;
    // Allows one action per command line. Giving the same option twice is refused too, because
    // only the fact that one was chosen is remembered.
    const auto choose = [&](Launch::Kind kind, std::string_view name) {
        if (chosen) {
            error = std::string(name) +
                    " cannot be combined with --replay, --replay-score, --verify, --last-replay, --daily or --submit";
            return false;
        }
        chosen = true;
        out.kind = kind;
        return true;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the next argument whatever it looks like, and moves i past it so that the loop
        // does not see it again.
        const auto value = [&](std::string_view name) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            return argv[++i];
        };
        if (arg == "--replay" || arg == "--verify") {
            if (!choose(arg == "--replay" ? Launch::Kind::Watch : Launch::Kind::Verify, arg)) return false;
            const char* v = value(arg);
            if (v == nullptr) return false;
            out.source = v;
        } else if (arg == "--speed") {
            const char* v = value(arg);
            std::int32_t speed = 0;
            if (v == nullptr) return false;
            if (!wholeNumber(v, 1, 64, speed)) {
                error = "--speed needs a whole number from 1 to 64, not '" + std::string(v) + "'";
                return false;
            }
            out.speed = static_cast<std::uint32_t>(speed);
            speedGiven = true;
        } else if (arg == "--last-replay") {
            if (!choose(Launch::Kind::LastReplay, arg)) return false;
        } else if (arg == "--replay-score") {
            if (!choose(Launch::Kind::WatchScore, arg)) return false;
            const char* mode = value(arg);
            if (mode == nullptr) return false;
            const char* place = value(arg);
            // A missing place and a bad one end in the same message, which replaces the one
            // value() has just set. Only a missing rule set keeps the "needs a value" text.
            if (place == nullptr || !ruleSet(mode, out.extreme) || !wholeNumber(place, 1, 10, out.place)) {
                error = "--replay-score needs a rule set and a place: classic or extreme, then 1 to 10";
                return false;
            }
            // Places count from 1 on the command line and from 0 in the tables, so "3" is kept as
            // 2. startLaunch adds the 1 back for its message.
            out.place -= 1;
        } else if (arg == "--submit") {
            if (!choose(Launch::Kind::Submit, arg)) return false;
            // The address is optional, so the next argument is taken only when it begins with
            // "http"; otherwise the loop treats it as an argument of its own. The full check of
            // the address waits for boardAddress.
            if (i + 1 < argc && std::string_view(argv[i + 1]).rfind("http", 0) == 0) out.source = argv[++i];
        } else if (arg == "--daily") {
            if (!choose(Launch::Kind::Daily, arg)) return false;
            if (i + 1 < argc && ruleSet(argv[i + 1], out.extreme)) ++i;
        } else {
            argv[kept++] = argv[i];
        }
    }
    // Checked after the loop so that --speed may stand before or after the option it belongs to.
    if (speedGiven && out.kind != Launch::Kind::Watch && out.kind != Launch::Kind::WatchScore) {
        error = "--speed goes with --replay or --replay-score";
        return false;
    }
    argc = kept;
    // Keeps the null that ends an argument list in its place for the device's parser, which gets
    // the shortened argv next.
    argv[argc] = nullptr;
    return true;
}

bool readReplaySource(const std::string& source, std::string& code, std::string& error) {
    std::error_code ec;
    // A code holds only letters, digits, '-' and '_': anything with a dot or a slash is a file's name.
    const bool looksLikeFile = source.find_first_of("./") != std::string::npos;
    // The overload with an error code returns false instead of throwing, which matters when a long
    // code is tried as a file name. A file whose name has neither dot nor slash is still found
    // here, and wins over reading the same text as a code.
    if (looksLikeFile || std::filesystem::is_regular_file(source, ec)) {
        if (!std::filesystem::is_regular_file(source, ec)) {
            error = "cannot read the replay file '" + source + "'";
            return false;
        }
        // One character more than the verifier reads tells a file that is too long.
        std::ifstream in(source, std::ios::binary);
        code.assign(replay::MaxVerifiedCodeLength + 1, '\0');
        in.read(code.data(), static_cast<std::streamsize>(code.size()));
        // A file shorter than the buffer puts the stream in its failed state, yet gcount still
        // tells how many characters arrived.
        code.resize(static_cast<std::size_t>(in.gcount()));
        return true;
    }
    code = source;
    return true;
}

// error receives the verdict's reason even when the replay holds, so callers must go by the
// returned value and not by whether error is empty.
bool readCheckedReplay(const std::string& source, std::uint32_t today, replay::Replay& out, std::string& error) {
    std::string code;
    if (!readReplaySource(source, code, error)) return false;
    const replay::Verdict verdict = replay::verifyCode(code, today, &out);
    error = verdict.reason;
    return verdict.replays;
}

// Keeps the whole verdict instead of calling readCheckedReplay, since the report needs its level,
// score, moves and key. The clock starts before the source is read, so the time printed includes
// reading the file.
int verifyReplay(const std::string& source, std::uint32_t today) {
    const auto start = std::chrono::steady_clock::now();
    std::string code;
    std::string error;
    replay::Replay recorded;
    if (!readReplaySource(source, code, error)) {
        std::cerr << "quorble: the replay is refused: " << error << '\n';
        return 2;
    }
    const replay::Verdict verdict = replay::verifyCode(code, today, &recorded);
    if (!verdict.replays) {
        std::cerr << "quorble: the replay is refused: " << verdict.reason << '\n';
        return 2;
    }
    const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::cout << "rule set: " << (verdict.extreme ? "Extreme" : "Classic") << '\n';
    if (verdict.date != 0) std::cout << "daily board: " << replay::dateText(verdict.date) << '\n';
    if (recorded.segments.front().resumed) {
        std::cout << "starts from: a saved game at level " << recorded.segments.front().snapshot.level
                  << ", whose points the replay does not prove\n";
    }
    // Holding and being fit for the board are separate answers: a replay that holds but may not
    // stand on the board prints the reason here and still returns 0.
    std::cout << "levels: " << verdict.level << '\n'
              << "final score: " << verdict.score << '\n'
              << "ended: " << (verdict.ended ? "yes" : "no, the replay stops where the game stood") << '\n'
              << "moves: " << verdict.moves << '\n'
              << "game key: " << verdict.gameKey << '\n'
              << "day's board: "
              << (verdict.boardOk ? "yes, a game legally played on that day's board" : "no, " + verdict.reason) << '\n'
              << "verified in: " << std::fixed << std::setprecision(1) << ms << " ms\n";
    return 0;
}

int printLastReplay() {
    replay::Replay last;
    if (!readLastReplay(last)) {
        std::cerr << "quorble: no game has been played on this device yet\n";
        return 1;
    }
    // The code alone goes to standard output and the remarks to standard error, so redirected
    // output is a file --replay can read.
    std::cout << replay::encodeCode(last) << '\n';
    if (!last.ended) {
        std::cerr << "quorble: the game is unfinished; its replay stops where it stands (level " << last.finalLevel
                  << ", " << last.finalScore << " points)\n";
    }
    return 0;
}

namespace {

// The board's address for a code: the site's address with "boards.html" (unless it names the page itself) and the
// code in the fragment, which never reaches a server's log. Empty for an address that is not plain http(s).
std::string boardAddress(const std::string& site, const std::string& code) {
    if (site.rfind("http://", 0) != 0 && site.rfind("https://", 0) != 0) return {};
    for (const char c : site) {
        // The cast keeps bytes above 0x7f from turning negative where char is signed, which would
        // refuse them as control characters. A '#' is refused because the fragment with the code
        // must be the first one in the address.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f || c == '#' || c == '"' || c == '\\') return {};
    }
    std::string page = site;
    // 11 is the length of "boards.html". The size test comes first because size() - 11 would wrap
    // around on a shorter address and make compare throw. A site ending in "/play" gets
    // "/play/boards.html", and one ending in "/play/" gets the same.
    if (page.size() < 11 || page.compare(page.size() - 11, 11, "boards.html") != 0) {
        if (page.back() != '/') page += '/';
        page += "boards.html";
    }
    return page + "#submit=" + code;
}

// The desktop's browser through xdg-open, without a shell: false when there is none or it fails.
bool openInBrowser(const std::string& address) {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return false;
    std::string program = "xdg-open";
    // The list must end in a null pointer. The address travels as one argument, so characters such
    // as '&' and '?' need no quoting.
    char* const args[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, "xdg-open", nullptr, nullptr, args, environ) != 0) return false;
    int result = 0;
    // Waits for xdg-open to exit, which also reaps the child. An end by a signal counts as a
    // failure, as does a nonzero exit status.
    return waitpid(child, &result, 0) == child && WIFEXITED(result) && WEXITSTATUS(result) == 0;
}

}  // namespace

// Refuses in order: no game at all (1), a game that is not daily (2), a daily game still
// unfinished (2). Not finding a browser is no failure, because the address is printed instead and
// the status stays 0. The site comes from the shared launch record, as runDevice is handed this
// function without arguments.
int submitLastDaily() {
    replay::Replay last;
    if (!readLastReplay(last)) {
        std::cerr << "quorble: no game has been played on this device yet\n";
        return 1;
    }
    if (last.dailyDate == 0) {
        std::cerr << "quorble: the last game was not a daily one: only daily games go on the board (quorble --daily)\n";
        return 2;
    }
    if (!last.ended) {
        std::cerr << "quorble: the last daily game is not finished: only finished games go on the board\n";
        return 2;
    }
    const std::string address = boardAddress(launch.source.empty() ? DefaultBoardUrl : launch.source,
                                             replay::encodeCode(last));
    if (address.empty()) {
        std::cerr << "quorble: --submit takes the board's address, http://... or https://...\n";
        return 2;
    }
    if (openInBrowser(address)) {
        std::cout << "quorble: the board's page is open in your browser: choose a name there and put the game on it\n";
    } else {
        std::cout << "quorble: open this address in a browser to put your daily game of "
                  << replay::dateText(last.dailyDate) << " on the board:\n"
                  << address << '\n';
    }
    return 0;
}

// Called by the game window's procedure with the game lock held. Verify, LastReplay and Submit
// have already ended in main, so the default case serves an ordinary game.
void startLaunch(Game& game) {
    switch (launch.kind) {
    case Launch::Kind::Daily:
        game.loadScores();
        // A name entry the program was ended during comes back before a new daily game.
        if (game.checkpointing && game.resumeNameEntry()) return;
        game.startDailyGame(launch.extreme);
        return;
    case Launch::Kind::WatchScore: {
        const ScoreReplays kept = readScoreReplays();
        const std::size_t at = ScoreReplays::index(launch.extreme, launch.place);
        game.loadScores();
        // The replay must be of the entry the table shows: a table replaced since holds other games.
        const std::int32_t tableScore = (launch.extreme ? game.extremeScores : game.classicScores)[launch.place];
        // The order matters: the replay is verified only when one is kept and its score equals the
        // table's. That same call fills launch.replay, which the Watch case below then plays.
        if (kept.replays[at].empty() || kept.scores[at] != tableScore ||
            !replay::verifyBinary(kept.replays[at].data(), kept.replays[at].size(),
                                  replay::utcDate(plat::fileTimeNow()), &launch.replay)
                 .replays) {
            std::cerr << "quorble: no replay is kept for " << (launch.extreme ? "Extreme" : "Classic") << " place "
                      << launch.place + 1 << '\n';
            status = 2;
            // The close is posted, so it is handled after the load message, whose handler holds
            // the game lock. The quit that follows carries 0, and it is the status set above that
            // makes the program exit with 2.
            plat::postMessage(game.hwndGame, plat::MsgClose, 0, 0);
            return;
        }
        [[fallthrough]];
    }
    case Launch::Kind::Watch:
        // A launch that fell through from WatchScore has loaded the scores already.
        if (launch.kind == Launch::Kind::Watch) game.loadScores();
        plat::setNavBarDoneTarget(game.hwndGame);
        game.startPlayback(launch.replay, launch.speed);
        return;
    default:
        game.loadAll();
        return;
    }
}
