// Parses and carries out the simulator's commands; nothing it is given may write outside the board.
#include "simulator.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "board/board_text.h"
#include "board/scoring.h"
#include "board/settle_loop.h"
#include "replay/board_replay.h"
#include "replay/share_code.h"

namespace {

// Passed to both fill and settle, so refilled cells draw on the same number of colours whichever
// command adds them.
constexpr int32_t FillColours = ColourCount;
// The bounds are 64-bit because parseInRange compares in 64 bits: 2147483648 still parses there
// and is then reported as outside the range instead of wrapping to a negative int32_t.
constexpr int64_t AnyInt32Low = std::numeric_limits<int32_t>::min();
constexpr int64_t AnyInt32High = std::numeric_limits<int32_t>::max();
constexpr int64_t OnBoardLow = 0;
constexpr int64_t OnBoardHigh = Board::Cols - 1;

// The returned views point into line's characters, so they are valid only while the caller's text
// lives. Runs of blanks count as one separator, and a line of blanks alone gives an empty vector.
std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < line.size()) {
        pos = line.find_first_not_of(" \t\r", pos);
        // Trailing blanks end the loop here instead of adding an empty word.
        if (pos == std::string_view::npos) {
            break;
        }
        // find_first_of gives npos, the largest size_t, when the last word has no blank after it;
        // min turns that into the end of the line.
        const size_t end = std::min(line.find_first_of(" \t\r", pos), line.size());
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// Reads word as an integer in [low, high]; an empty string on success, else the reason.
std::string parseInRange(std::string_view word, int64_t low, int64_t high, const char* what, int32_t& value) {
    int64_t v = 0;
    const char* last = word.data() + word.size();
    const auto [ptr, ec] = std::from_chars(word.data(), last, v);
    // Both tests are needed: ec catches text with no leading digits and values beyond int64_t,
    // while ptr catches leftovers, as in "12x", where parsing stops at the x with 12 already read.
    if (ec != std::errc() || ptr != last) {
        return std::string(what) + " '" + std::string(word) + "' is not a number";
    }
    if (v < low || v > high) {
        return std::string(what) + " " + std::to_string(v) + " is outside " + std::to_string(low) + ".." +
               std::to_string(high);
    }
    // Reached only after the range check, so a failed word leaves value as it was. The narrowing
    // keeps the number exact as long as low and high themselves fit int32_t.
    value = static_cast<int32_t>(v);
    return {};
}

// An empty result means the count matches; otherwise the text reads like "set takes 3 arguments,
// got 2".
std::string expectArgs(std::string_view name, const std::vector<std::string_view>& args, size_t count) {
    if (args.size() == count) {
        return {};
    }
    return std::string(name) + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s") + ", got " +
           std::to_string(args.size());
}

// Checks the number of arguments and reads each as an integer in [low, high].
std::string readNumbers(std::string_view name, const std::vector<std::string_view>& args, size_t count, int64_t low,
                        int64_t high, const char* what, std::vector<int32_t>& values) {
    if (std::string error = expectArgs(name, args, count); !error.empty()) {
        return error;
    }
    // The count is already checked, so args[i] and values[i] both exist below. On a bad word
    // values is left partly filled, and callers must return the error without using it.
    values.assign(count, 0);
    for (size_t i = 0; i < count; ++i) {
        if (std::string error = parseInRange(args[i], low, high, what, values[i]); !error.empty()) {
            return error;
        }
    }
    return {};
}

}  // namespace

// random_ is declared before board_ in the class, so it is already constructed when it is passed
// here; reversing the declarations would break that.
Simulator::Simulator() : board_(random_) {}

bool Simulator::execute(std::string_view line, std::ostream& out, std::ostream& err) {
    // Counted before anything is skipped, so blank and comment lines keep the number in an error
    // equal to the line's place in the input.
    ++lineNumber_;
    // A '#' starts a comment even inside a word: "set 1 2 3#x" runs as "set 1 2 3".
    const size_t comment = line.find('#');
    if (comment != std::string_view::npos) {
        line = line.substr(0, comment);
    }
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) {
        return true;
    }
    const std::string_view name = words[0];
    // Handled before the arguments are looked at, so words after quit are ignored.
    if (name == "quit") {
        return false;
    }
    const Args args(words.begin() + 1, words.end());
    const std::string error = runCommand(name, args, out);
    if (!error.empty()) {
        err << "error: line " << lineNumber_ << ": " << error << '\n';
        ++rejectedLines_;
    }
    // A rejected line returns true as well, so the lines after it still run; the failure shows
    // only in the message and in rejectedLines_.
    return true;
}

std::string Simulator::runCommand(std::string_view name, const Args& args, std::ostream& out) {
    if (name == "mode") return mode(args);
    if (name == "seed") return seed(args);
    if (name == "set") return set(args);
    if (name == "board") return load(args);
    if (name == "select") return select(args, out);
    if (name == "points") return points(args, out);
    if (name == "tryswap") return trySwap(args, out);
    if (name == "swap") return swap(args);
    if (name == "replay") return replayCode(args, out);

    // The remaining commands take no arguments.
    const bool known = name == "fill" || name == "remove" || name == "settle" || name == "nomoves" ||
                       name == "hint" || name == "drops" || name == "print";
    // Tested before the argument count, so a misspelt command with arguments is reported as
    // unknown rather than as having too many.
    if (!known) {
        return "unknown command '" + std::string(name) + "'";
    }
    if (std::string error = expectArgs(name, args, 0); !error.empty()) {
        return error;
    }
    if (name == "fill") {
        board_.fillFromCurrentState(FillColours);
    } else if (name == "remove") {
        board_.removeMarked();
    } else if (name == "settle") {
        out << settleCompletely(board_, FillColours) << '\n';
    } else if (name == "hint") {
        hint(out);
    } else if (name == "nomoves") {
        out << (board_.noMovesLeft() ? 1 : 0) << '\n';
    } else if (name == "drops") {
        out << board_.dropCounter << '\n';
    } else {
        // This branch is print. A name added to known without a branch of its own would end up
        // here and print the board.
        out << formatBoard(board_);
    }
    return {};
}

std::string Simulator::replayCode(const Args& args, std::ostream& out) {
    if (std::string error = expectArgs("replay", args, 1); !error.empty()) {
        return error;
    }
    replay::Replay recorded;
    replay::Outcome outcome;
    std::string error;
    // A scratch board: board_ stays untouched until the code has been both decoded and replayed.
    Board last(random_);
    // Each call overwrites the cells of the one before, so the last call's cells are what remain.
    const auto keepBoard = [&](const Board& board, int32_t) { last.cells = board.cells; };
    // The || stops at a failed decode, so replayOnBoard never gets a half-read replay; both report
    // through the same error.
    if (!replay::decodeCode(args[0], recorded, error) || !replay::replayOnBoard(recorded, outcome, error, keepBoard)) {
        return "replay refused: " + error;
    }
    // The board as the replay leaves it, for print and the other commands.
    board_.extreme = recorded.extreme ? 1 : 0;
    // With no moves board_ keeps the cells it had, and only its mode follows the replay.
    if (outcome.moves > 0) {
        board_.cells = last.cells;
    }
    out << (recorded.extreme ? "extreme" : "classic") << " score " << outcome.score << " level " << outcome.level
        << " ended " << (outcome.ended ? "yes" : "no") << " moves " << outcome.moves << '\n';
    return {};
}

std::string Simulator::mode(const Args& args) {
    if (std::string error = expectArgs("mode", args, 1); !error.empty()) {
        return error;
    }
    if (args[0] == "classic") {
        board_.extreme = 0;
    } else if (args[0] == "extreme") {
        board_.extreme = 1;
    } else {
        return "mode must be classic or extreme, not '" + std::string(args[0]) + "'";
    }
    return {};
}

std::string Simulator::seed(const Args& args) {
    if (std::string error = expectArgs("seed", args, 1); !error.empty()) {
        return error;
    }
    // A seed is any 32-bit pattern, so it is read wider than the other numbers.
    uint32_t value = 0;
    const char* last = args[0].data() + args[0].size();
    const auto [ptr, ec] = std::from_chars(args[0].data(), last, value);
    // For an unsigned type from_chars takes no minus sign, so "-1" fails, and 4294967296 fails as
    // out of range.
    if (ec != std::errc() || ptr != last) {
        return "seed '" + std::string(args[0]) + "' is not a number in 0..4294967295";
    }
    random_.seed(value);
    return {};
}

std::string Simulator::set(const Args& args) {
    if (std::string error = expectArgs("set", args, 3); !error.empty()) {
        return error;
    }
    int32_t col = 0;
    int32_t row = 0;
    int32_t value = 0;
    // The braces evaluate all three reads, left to right, before the loop starts, so the error
    // returned is that of the first bad argument, and setCell runs only when all are good.
    for (std::string error : {parseInRange(args[0], OnBoardLow, OnBoardHigh, "coordinate", col),
                              parseInRange(args[1], OnBoardLow, OnBoardHigh, "coordinate", row),
                              parseInRange(args[2], CellEmpty, CellBomb, "value", value)}) {
        if (!error.empty()) {
            return error;
        }
    }
    board_.setCell(col, row, value);
    return {};
}

std::string Simulator::load(const Args& args) {
    std::vector<int32_t> values;
    // All the values are read before the first setCell, so a bad one late in the list leaves the
    // board as it was.
    if (std::string error = readNumbers("board", args, Board::CellCount, CellEmpty, CellBomb, "value", values);
        !error.empty()) {
        return error;
    }
    // The saved-game order: column-major, as setCell reloads it.
    for (int32_t i = 0; i < Board::CellCount; ++i) {
        // The quotient is the column and the remainder the row: index 0 is column 0, row 0, and
        // index Board::Rows is column 1, row 0.
        board_.setCell(i / Board::Rows, i % Board::Rows, values[static_cast<size_t>(i)]);
    }
    return {};
}

std::string Simulator::select(const Args& args, std::ostream& out) {
    // Any position may be tapped; off the board nothing pops.
    std::vector<int32_t> pos;
    if (std::string error = readNumbers("select", args, 2, AnyInt32Low, AnyInt32High, "coordinate", pos);
        !error.empty()) {
        return error;
    }
    out << board_.selectAt(pos[0], pos[1]) << '\n';
    return {};
}

std::string Simulator::points(const Args& args, std::ostream& out) {
    std::vector<int32_t> n;
    if (std::string error = readNumbers("points", args, 1, 0, Board::CellCount, "pop size", n); !error.empty()) {
        return error;
    }
    // The result depends on the board's current mode, which the mode and replay commands set.
    out << popPoints(n[0], board_.extreme != 0) << '\n';
    return {};
}

std::string Simulator::trySwap(const Args& args, std::ostream& out) {
    std::vector<int32_t> pos;
    if (std::string error = readNumbers("tryswap", args, 4, AnyInt32Low, AnyInt32High, "coordinate", pos);
        !error.empty()) {
        return error;
    }
    out << board_.trySwap(pos[0], pos[1], pos[2], pos[3]) << '\n';
    return {};
}

std::string Simulator::swap(const Args& args) {
    std::vector<int32_t> pos;
    // Unlike tryswap, which passes on any 32-bit coordinates and prints the answer, this rejects a
    // coordinate out of range before swapCells is called.
    if (std::string error = readNumbers("swap", args, 4, OnBoardLow, OnBoardHigh, "coordinate", pos);
        !error.empty()) {
        return error;
    }
    board_.swapCells(pos[0], pos[1], pos[2], pos[3]);
    return {};
}

void Simulator::hint(std::ostream& out) {
    int32_t col = 0;
    int32_t row = 0;
    // The coordinates are printed only when a hint is found, so a reader must check the first
    // number: "1 3 4" carries a position, "0" stands alone.
    if (board_.findHint(col, row)) {
        out << "1 " << col << ' ' << row << '\n';
    } else {
        out << "0\n";
    }
}
