// The command interpreter of quorble-sim: drives one board from text commands.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"
#include "board/random.h"

class Simulator {
public:
    Simulator();

    // Runs one command line. Answers go to out; a rejected line gets one message on err and
    // changes nothing. Returns false when the line asks to quit.
    bool execute(std::string_view line, std::ostream& out, std::ostream& err);

    const Board& board() const { return board_; }
    int rejectedLines() const { return rejectedLines_; }

private:
    using Args = std::vector<std::string_view>;
    // Each command returns an empty string on success, else the reason it was rejected.
    std::string runCommand(std::string_view name, const Args& args, std::ostream& out);
    std::string mode(const Args& args);
    std::string seed(const Args& args);
    std::string set(const Args& args);
    std::string load(const Args& args);
    std::string select(const Args& args, std::ostream& out);
    std::string points(const Args& args, std::ostream& out);
    std::string trySwap(const Args& args, std::ostream& out);
    std::string swap(const Args& args);
    void hint(std::ostream& out);
    std::string replayCode(const Args& args, std::ostream& out);

    Random random_;
    Board board_;
    int lineNumber_ = 0;
    int rejectedLines_ = 0;
};
