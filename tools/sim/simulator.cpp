// Parses and carries out the simulator's commands; nothing it is given may write outside the board.
#include "simulator.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>

#include "board/board_text.h"
#include "board/scoring.h"
#include "board/settle_loop.h"

namespace {

constexpr int32_t FillColours = ColourCount;

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < line.size()) {
        pos = line.find_first_not_of(" \t\r", pos);
        if (pos == std::string_view::npos) {
            break;
        }
        const size_t end = std::min(line.find_first_of(" \t\r", pos), line.size());
        words.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

template <typename T>
bool parseNumber(std::string_view word, T& value) {
    const char* first = word.data();
    const char* last = first + word.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return ec == std::errc() && ptr == last;
}

// Reads word as an integer in [low, high]; an empty string on success, else the reason.
std::string parseInRange(std::string_view word, int64_t low, int64_t high, const char* what, int64_t& value) {
    if (!parseNumber(word, value)) {
        return std::string(what) + " '" + std::string(word) + "' is not a number";
    }
    if (value < low || value > high) {
        return std::string(what) + " " + std::to_string(value) + " is outside " + std::to_string(low) + ".." +
               std::to_string(high);
    }
    return {};
}

std::string expectArgs(std::string_view name, const std::vector<std::string_view>& args, size_t count) {
    if (args.size() == count) {
        return {};
    }
    return std::string(name) + " takes " + std::to_string(count) + " argument" + (count == 1 ? "" : "s") + ", got " +
           std::to_string(args.size());
}

// Reads numbers args[0..count) into values, each in [low, high].
std::string parseAll(const std::vector<std::string_view>& args, int64_t low, int64_t high, const char* what,
                     std::vector<int32_t>& values) {
    values.clear();
    for (std::string_view word : args) {
        int64_t v = 0;
        std::string error = parseInRange(word, low, high, what, v);
        if (!error.empty()) {
            return error;
        }
        values.push_back(static_cast<int32_t>(v));
    }
    return {};
}

constexpr int64_t AnyInt32Low = std::numeric_limits<int32_t>::min();
constexpr int64_t AnyInt32High = std::numeric_limits<int32_t>::max();

}  // namespace

Simulator::Simulator() : board_(random_) {}

bool Simulator::execute(std::string_view line, std::ostream& out, std::ostream& err) {
    ++lineNumber_;
    const size_t comment = line.find('#');
    if (comment != std::string_view::npos) {
        line = line.substr(0, comment);
    }
    const std::vector<std::string_view> words = splitWords(line);
    if (words.empty()) {
        return true;
    }
    const std::string_view name = words[0];
    if (name == "quit") {
        return false;
    }
    const Args args(words.begin() + 1, words.end());
    const std::string error = runCommand(name, args, out);
    if (!error.empty()) {
        err << "error: line " << lineNumber_ << ": " << error << '\n';
        ++rejectedLines_;
    }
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

    // The remaining commands take no arguments.
    const bool known = name == "fill" || name == "remove" || name == "settle" || name == "nomoves" ||
                       name == "hint" || name == "drops" || name == "print";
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
        settle(out);
    } else if (name == "hint") {
        hint(out);
    } else if (name == "nomoves") {
        out << (board_.noMovesLeft() ? 1 : 0) << '\n';
    } else if (name == "drops") {
        out << board_.dropCounter << '\n';
    } else {
        out << formatBoard(board_);
    }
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
    int64_t value = 0;
    if (std::string error = parseInRange(args[0], 0, std::numeric_limits<uint32_t>::max(), "seed", value);
        !error.empty()) {
        return error;
    }
    random_.seed(static_cast<uint32_t>(value));
    return {};
}

std::string Simulator::set(const Args& args) {
    if (std::string error = expectArgs("set", args, 3); !error.empty()) {
        return error;
    }
    std::vector<int32_t> pos;
    if (std::string error = parseAll({args[0], args[1]}, 0, Board::Cols - 1, "coordinate", pos); !error.empty()) {
        return error;
    }
    int64_t value = 0;
    if (std::string error = parseInRange(args[2], CellEmpty, CellBomb, "value", value); !error.empty()) {
        return error;
    }
    board_.setCell(pos[0], pos[1], static_cast<int32_t>(value));
    return {};
}

std::string Simulator::load(const Args& args) {
    if (std::string error = expectArgs("board", args, Board::CellCount); !error.empty()) {
        return error;
    }
    std::vector<int32_t> values;
    if (std::string error = parseAll(args, CellEmpty, CellBomb, "value", values); !error.empty()) {
        return error;
    }
    // The saved-game order: column-major, as setCell reloads it.
    for (int32_t i = 0; i < Board::CellCount; ++i) {
        board_.setCell(i / Board::Rows, i % Board::Rows, values[static_cast<size_t>(i)]);
    }
    return {};
}

std::string Simulator::select(const Args& args, std::ostream& out) {
    if (std::string error = expectArgs("select", args, 2); !error.empty()) {
        return error;
    }
    // Any position may be tapped; off the board nothing pops.
    std::vector<int32_t> pos;
    if (std::string error = parseAll(args, AnyInt32Low, AnyInt32High, "coordinate", pos); !error.empty()) {
        return error;
    }
    out << board_.selectAt(pos[0], pos[1]) << '\n';
    return {};
}

void Simulator::settle(std::ostream& out) { out << settleCompletely(board_, FillColours) << '\n'; }

std::string Simulator::points(const Args& args, std::ostream& out) {
    if (std::string error = expectArgs("points", args, 1); !error.empty()) {
        return error;
    }
    int64_t n = 0;
    if (std::string error = parseInRange(args[0], 0, Board::CellCount, "pop size", n); !error.empty()) {
        return error;
    }
    out << popPoints(static_cast<int32_t>(n), board_.extreme != 0) << '\n';
    return {};
}

std::string Simulator::trySwap(const Args& args, std::ostream& out) {
    if (std::string error = expectArgs("tryswap", args, 4); !error.empty()) {
        return error;
    }
    std::vector<int32_t> pos;
    if (std::string error = parseAll(args, AnyInt32Low, AnyInt32High, "coordinate", pos); !error.empty()) {
        return error;
    }
    out << board_.trySwap(pos[0], pos[1], pos[2], pos[3]) << '\n';
    return {};
}

std::string Simulator::swap(const Args& args) {
    if (std::string error = expectArgs("swap", args, 4); !error.empty()) {
        return error;
    }
    std::vector<int32_t> pos;
    if (std::string error = parseAll(args, 0, Board::Cols - 1, "coordinate", pos); !error.empty()) {
        return error;
    }
    board_.swapCells(pos[0], pos[1], pos[2], pos[3]);
    return {};
}

void Simulator::hint(std::ostream& out) {
    int32_t col = 0;
    int32_t row = 0;
    if (board_.findHint(col, row)) {
        out << "1 " << col << ' ' << row << '\n';
    } else {
        out << "0\n";
    }
}
