// Splits a resource script into words, strings and braces, each with its line.
#pragma once

#include <map>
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

// Names given on the command line (-D NAME=VALUE); a string's `${NAME}` becomes VALUE, so that texts such as
// the version are written in one place, the build.
using Defines = std::map<std::string, std::string, std::less<>>;

// False with `error` ("line: message", the caller adds the file) for an unterminated string, a bad escape,
// a `${NAME}` that is malformed or not defined, or text that is not UTF-8.
bool tokenize(std::string_view source, std::vector<Token>& out, int& errorLine, std::string& error,
              const Defines& defines = {});

// A name usable in -D NAME=VALUE and `${NAME}`: a letter or '_', then letters, digits and '_'.
bool isDefineName(std::string_view name);

}  // namespace rc
