// The resource script's lexical rules: `#` comments, quoted strings with \" \\ \n \$ and ${NAME}, braces, words.
#include "script_lexer.h"

#include "platform/data/text.h"

namespace rc {

namespace {

// Splits the script into words, strings and braces in one pass, stopping at the first error. Each
// token carries its line and whether it is the first on that line, which is how the parser finds
// where a block's line ends. Strings are stored with escapes and defines already resolved, so the
// parser sees final text. Tokens are appended to the caller's list, and those found before an
// error stay in it.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

}  // namespace

bool isDefineName(std::string_view name) {
    if (name.empty() || !isNameStart(name.front())) return false;
    for (const char c : name) {
        if (!isNameStart(c) && !(c >= '0' && c <= '9')) return false;
    }
    return true;
}

bool tokenize(std::string_view source, std::vector<Token>& out, int& errorLine, std::string& error,
              const Defines& defines) {
    int line = 1;
    // Only a token clears this; spaces do not, so an indented word still starts its line.
    bool lineStart = true;
    const auto fail = [&](std::string message) {
        errorLine = line;
        error = std::move(message);
        return false;
    };
    std::size_t i = 0;
    // substr shortens itself to what is there, so a source of fewer than three bytes compares
    // unequal.
    if (source.substr(0, 3) == "\xEF\xBB\xBF") i = 3;  // a byte-order mark some editors add
    while (i < source.size()) {
        const char c = source[i];
        if (c == '\n') {
            ++line;
            lineStart = true;
            ++i;
        } else if (isSpace(c)) {
            ++i;
        } else if (c == '#') {
            while (i < source.size() && source[i] != '\n') ++i;
        } else if (c == '{' || c == '}') {
            out.push_back({c == '{' ? Token::Kind::Open : Token::Kind::Close, std::string(1, c), line, lineStart});
            lineStart = false;
            ++i;
        } else if (c == '"') {
            std::string value;
            ++i;
            bool closed = false;
            // Stops at a raw newline, so a string cannot span lines and `line` stays right for its
            // token and errors.
            while (i < source.size() && source[i] != '\n') {
                const char s = source[i];
                if (s == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (s == '$' && i + 1 < source.size() && source[i + 1] == '{') {
                    const std::size_t close = source.find('}', i + 2);
                    const std::size_t end = source.find_first_of("\"\n", i + 2);
                    // The brace must come before the next quote or newline; otherwise a '}'
                    // further on in the script would be taken as the end of the name.
                    if (close == std::string_view::npos || close > end) return fail("'${' without its closing '}'");
                    const std::string_view name = source.substr(i + 2, close - i - 2);
                    if (!isDefineName(name)) {
                        std::string message = "bad name '${";
                        return fail(message.append(name).append("}'"));
                    }
                    const auto found = defines.find(name);
                    if (found == defines.end()) {
                        std::string message = "'";
                        return fail(message.append(name).append("' is not defined (give it with -D ").append(name).append(
                            "=VALUE)"));
                    }
                    // The value is copied as it is and not scanned again: a quote, backslash or
                    // "${" inside it is plain text.
                    value += found->second;
                    i = close + 1;
                    continue;
                }
                if (s == '\\') {
                    // '\0' stands in when the backslash is the last byte, which is then reported
                    // as an unterminated string.
                    const char e = i + 1 < source.size() ? source[i + 1] : '\0';
                    if (e == '"' || e == '\\' || e == '$') {
                        value.push_back(e);
                    } else if (e == 'n') {
                        value.push_back('\n');
                    } else {
                        return fail(e == '\n' || e == '\0' ? "unterminated string"
                                                           : std::string("unknown escape '\\") + e + "' in string");
                    }
                    i += 2;
                    continue;
                }
                value.push_back(s);
                ++i;
            }
            if (!closed) return fail("unterminated string");
            // Checked after substitution, so bad bytes from a define's value are caught too.
            if (!plat::text::utf8ToUtf16(value)) return fail("string is not valid UTF-8");
            out.push_back({Token::Kind::String, std::move(value), line, lineStart});
            lineStart = false;
        } else {
            const std::size_t start = i;
            // A word also ends at '#', a quote or a brace without any space: "abc#def" is the word
            // "abc" and a comment.
            while (i < source.size() && !isSpace(source[i]) && source[i] != '#' && source[i] != '"' &&
                   source[i] != '{' && source[i] != '}') {
                ++i;
            }
            std::string word(source.substr(start, i - start));
            if (!plat::text::utf8ToUtf16(word)) return fail("text is not valid UTF-8");
            out.push_back({Token::Kind::Word, std::move(word), line, lineStart});
            lineStart = false;
        }
    }
    return true;
}

}  // namespace rc
