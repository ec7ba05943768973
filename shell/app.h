// The program's frame: entry function, start-up, message loop and the two window procedures.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "game/status.h"
#include "platform/resources.h"
#include "platform/window.h"
#include "replay/replay.h"

class Game;

// The private message that loads the score file and a saved game once the message loop runs.
constexpr std::uint32_t LoadMessage = plat::MsgUser;
// The private message that takes the script driver's dump on the window thread: lParam points to the
// std::string that receives it; the answer is 1.
constexpr std::uint32_t DumpMessage = plat::MsgUser + 1;

// What the host program asks of the game beyond the device's options, set before runProgram.
struct ProgramOptions {
    // Keep a checkpoint of the game in play (Game::checkpoint), for a host that may end the program without
    // warning: the browser page's program sets it; the desktop program saves at shutdown only.
    bool checkpoint = false;
    // Told what the game shows whenever it changes (the page speaks for its screen); unset on the desktop.
    StatusListener status;
    // Told when the score of a finished daily game has been filed (Game::dailyScoreFiled): the page's program
    // hands the game and its name to the page, which offers to put it on the day's board.
    std::function<void(const replay::Replay& game, const std::u16string& name)> dailyScoreFiled;
};
ProgramOptions& programOptions();

// Builds the program-wide DigitFonts and then the Game, runs the entry function, and destroys them in the
// reverse order. Runs on the device's main thread, which exists only once the host options are parsed.
int runProgram();

// The entry function: returns 0 whether or not start-up succeeded.
int quorbleMain(plat::Module* instance);
bool bringExistingToFront();
bool init(Game& game);
void messageLoop();

plat::LResult ownerWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam);
plat::LResult gameWindowProc(plat::Window* window, std::uint32_t message, plat::WParam wParam, plat::LParam lParam);

// The game window's command table (the low 16 bits of a command message's first parameter).
void runCommand(Game& game, std::uint32_t command);
// The keys that stand for commands: F1 for the rules button while it is shown, Ctrl+N for New Game. False for
// any other key.
bool runCommandKey(Game& game, std::uint32_t key, bool ctrl);
// The rules of the rule set being played, in a full-screen dialog.
void showRules(Game& game);
