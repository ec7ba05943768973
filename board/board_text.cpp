// Writes and reads the text picture of a board.
#include "board/board_text.h"

#include <array>
#include <vector>

namespace {

// Turns a board into a text picture and back. formatBoard walks the grid row by row and takes each
// value's character from valueChar; parseBoard cuts the text into lines, has splitWords cut those
// into tokens, and parseToken decodes each through charValue. Cells collect in a local array that
// is copied to the board only after the whole picture has been accepted, so a failure at any point
// leaves the board untouched.
char valueChar(int32_t value) {
    switch (value) {
    case CellEmpty:
        return '.';
    case CellBlack:
        return 'B';
    case CellBomb:
        return '*';
    default:
        return isColour(value) ? static_cast<char>('0' + value) : '?';
    }
}

bool charValue(char c, int32_t& value) {
    if (c >= '0' && c < '0' + ColourCount) {
        value = c - '0';
        return true;
    }
    switch (c) {
    case '.':
        value = CellEmpty;
        return true;
    case 'B':
        value = CellBlack;
        return true;
    case '*':
        value = CellBomb;
        return true;
    default:
        return false;
    }
}

// Three characters are the limit: one value and at most two marks, in either order. So "1'^" and
// "1^'" both give value 1 with both marks, while "1''" fails because its bit is already set. On
// failure `out` may be partly written, so the caller must discard it.
bool parseToken(std::string_view token, Cell& out) {
    if (token.empty() || token.size() > 3 || !charValue(token[0], out.value)) {
        return false;
    }
    out.marks = 0;
    for (size_t i = 1; i < token.size(); ++i) {
        const int32_t bit = token[i] == '\'' ? MarkGroup : token[i] == '^' ? MarkMove : 0;
        if (bit == 0 || (out.marks & bit) != 0) {
            return false;
        }
        out.marks |= bit;
    }
    return true;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < line.size()) {
        // Counting '\r' as a separator lets pictures with CRLF line ends parse.
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) {
            ++pos;
        }
        size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
            ++end;
        }
        if (end > pos) {
            words.push_back(line.substr(pos, end - pos));
        }
        pos = end;
    }
    return words;
}

}  // namespace

std::string formatBoard(const Board& board) {
    std::string text;
    for (int32_t row = 0; row < Board::Rows; ++row) {
        for (int32_t col = 0; col < Board::Cols; ++col) {
            const Cell& c = board.cell(col, row);
            if (col > 0) {
                text += ' ';
            }
            text += valueChar(c.value);
            if ((c.marks & MarkGroup) != 0) {
                text += '\'';
            }
            if ((c.marks & MarkMove) != 0) {
                text += '^';
            }
        }
        text += '\n';
    }
    return text;
}

bool parseBoard(std::string_view text, Board& board, std::string& error) {
    std::array<Cell, Board::CellCount> cells{};
    int32_t row = 0;
    size_t start = 0;
    // `<=` admits a start equal to the size, the empty line after a final newline, which is
    // skipped as blank. Without a final newline, the last line sets start to size + 1 and ends the
    // loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::vector<std::string_view> words = splitWords(text.substr(start, end - start));
        start = end + 1;
        if (words.empty()) {
            continue;
        }
        // Must precede the cell writes: row 10 would land in the next column's row 0, and for
        // column 9 at index 100, past the array.
        if (row >= Board::Rows) {
            error = "more than 10 rows";
            return false;
        }
        if (words.size() != static_cast<size_t>(Board::Cols)) {
            error = "row " + std::to_string(row) + " has " + std::to_string(words.size()) + " cells, not 10";
            return false;
        }
        for (int32_t col = 0; col < Board::Cols; ++col) {
            const std::string_view word = words[static_cast<size_t>(col)];
            if (!parseToken(word, cells[static_cast<size_t>(col * Board::Rows + row)])) {
                error = "row " + std::to_string(row) + ": bad cell '" + std::string(word) + "'";
                return false;
            }
        }
        ++row;
    }
    if (row != Board::Rows) {
        error = "only " + std::to_string(row) + " rows, not 10";
        return false;
    }
    // Only the cells are replaced; the rule set and dropCounter keep their values.
    board.cells = cells;
    return true;
}
