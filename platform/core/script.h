// The input script of a run: one command a line, checked completely before the program starts.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/input.h"
#include "platform/geometry.h"

namespace plat::core {

struct ScriptCommand {
    enum class Kind { Down, Move, Up, Tap, Key, Press, Wait, Shot, Dump, Quit } kind = Kind::Wait;
    int line = 0;
    std::string text;  // the line as written, for messages
    Point point;
    std::u16string typed;          // key: the characters to type
    std::uint32_t keyCode = 0;     // press
    char16_t keyChar = 0;          // press: the character the key types, 0 for none
    KeyModifiers modifiers;        // press
    std::uint32_t ms = 0;          // wait
    std::string path;              // shot, dump
};

struct Script {
    std::string name;  // for messages
    std::vector<ScriptCommand> commands;
};

// False with "NAME:LINE: what is wrong: 'the line'" in `error` for the first bad line.
bool parseScript(std::string_view source, const std::string& name, Script& out, std::string& error);
bool loadScript(const std::filesystem::path& path, Script& out, std::string& error);
// A key name of `press`: Return, Escape, BackSpace, Tab, Space, Left, Right, Up, Down, Home, End, Delete, F11,
// a letter or a digit, after any of "ctrl+", "shift+", "alt+" (names are not case-sensitive).
bool parseKeyName(std::string_view name, std::uint32_t& code, char16_t& typed, KeyModifiers& modifiers);

// Runs the script on the calling device thread once the program has a window, then waits for the program to
// end. Returns 0, or non-zero with a message in `error` after a failed command or when the program does not end.
int runScript(const Script& script, std::string& error);

// What `dump FILE` writes: the text the program registered (setStateDumper), or nothing when none.
std::function<std::string()> stateDumper();

}  // namespace plat::core
