// Splits a resource script into words, strings and braces, each with its line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace rc {

struct Token {
    enum class Kind { Word, String, Open, Close } kind = Kind::Word;
    std::string text;       // words as written; strings decoded (UTF-8)
    int line = 0;
    bool startsLine = false;  // the first token of its line
};

// False with `error` ("line: message", the caller adds the file) for an unterminated string, a bad escape
// or text that is not UTF-8.
bool tokenize(std::string_view source, std::vector<Token>& out, int& errorLine, std::string& error);

}  // namespace rc
