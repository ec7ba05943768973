// The device root's lock file: the one copy of the program running on a root holds it for its whole run, so
// that of any number of simultaneous starts exactly one runs; the installer asks it before it moves the
// player's files. The holder notes in it where it can be reached.
#pragma once

#include <filesystem>
#include <string>

#include "platform/data/unique_fd.h"

namespace plat {

class RootLock {
public:
    enum class State { Held, Busy, Unavailable };

    // "Windows/quorble.lock" below the root, reached without following a link and made when missing.
    static constexpr const char* Folder = "Windows";
    static constexpr const char* Name = "quorble.lock";

    // Opens the lock file (once) and tries to take it without waiting. Unavailable when the file cannot be
    // opened or locked at all (`error` says why).
    State tryTake(const std::filesystem::path& root, std::string& error);
    bool held() const { return held_; }
    // Gives the lock back and closes the file.
    void release();

    // The holder's note (one line, where another copy reaches it), replacing the old one; and reading it back,
    // for holder and others alike. Empty when there is none yet.
    bool writeNote(const std::string& note);
    std::string readNote() const;

private:
    UniqueFd fd_;
    bool held_ = false;
};

}  // namespace plat
