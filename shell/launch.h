// What the command line asks of the game beyond the device's options: watch a replay, play the daily board, verify
// a replay, print the last game's code. The options are taken out of the command line before the device reads it.
#pragma once

#include <cstdint>
#include <string>

#include "replay/replay.h"

class Game;

struct Launch {
    enum class Kind { Play, Watch, WatchScore, Daily, Verify, LastReplay, Submit };
    Kind kind = Kind::Play;
    std::string source;         // --replay and --verify: a file holding a code, or the code itself; --submit: the URL
    std::uint32_t speed = 1;    // --speed
    bool extreme = false;       // --daily extreme, --replay-score extreme
    std::int32_t place = 0;     // --replay-score: 0 for the best
    replay::Replay replay;      // Watch: read before the device starts
};

// The lines of the usage text for these options.
const char* launchOptionsHelp();
// The game's options, removed from argv (argc shrinks); false with a message for bad ones.
bool takeLaunchOptions(int& argc, char** argv, Launch& out, std::string& error);
// Reads the code of --replay or --verify: the file's text when source names a file, else source itself.
bool readReplaySource(const std::string& source, std::string& code, std::string& error);

// Reads the replay of --replay, which must also verify: a game is only watched when its moves make it. `today`
// (YYYYMMDD) is the device clock's date.
bool readCheckedReplay(const std::string& source, std::uint32_t today, replay::Replay& out, std::string& error);

// --verify: replays on a bare board and prints what the replay makes and whether it may stand on the board of
// its day, as of `today`. Returns the exit status: 0 when the replay holds, 2 when it is refused.
int verifyReplay(const std::string& source, std::uint32_t today);
// --last-replay, inside the device: prints the last game's code. Returns the exit status.
int printLastReplay();
// The score board's page of --submit without a URL: the one scripts/serve starts.
constexpr const char* DefaultBoardUrl = "http://127.0.0.1:8080/";
// --submit, inside the device: hands the last daily game to the board's page (`launch.source`, the site's address)
// as "boards.html#submit=CODE", opened in the desktop's browser, or printed where there is none. The game itself
// needs no network. Returns the exit status: 2 when the last game is not a finished daily game.
int submitLastDaily();

// The launch under way, set by main before the device starts.
Launch& currentLaunch();
// On the game's load message, lock held: resumes the saved game, or does what the launch asks instead.
void startLaunch(Game& game);
// The exit status the launch asks for (2 when a replay to watch could not be found).
int launchStatus();
