// Writing and reading the registry file: "[key]" lines, then "name"=dword:XXXXXXXX or "name"="text".
#include "platform/data/registry_text.h"

#include <cstdio>

#include "platform/data/text.h"

namespace plat::reg {

namespace {

// Counted in UTF-16 units per path component, separators excluded, so a character outside the
// basic plane uses two of them.
constexpr std::size_t MaxComponentUnits = 255;

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Expects a digit that isHex has already accepted; anything else falls through to the last line
// and gives a meaningless number. 'F' gives 70 - 65 + 10 = 15.
unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') return unsigned(c - '0');
    if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
    return unsigned(c - 'A' + 10);
}

void appendUnitEscape(std::string& out, char16_t unit) {
    // Six characters and the terminating zero take seven of the eight bytes.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(unit));
    out += buffer;
}

// A quoted text: backslash, quote and control characters escaped, lone surrogates as \uXXXX.
void appendQuoted(std::string& out, std::u16string_view s) {
    out.push_back('"');
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        // A high surrogate counts as paired only when a low one follows directly. The pair is then
        // converted in one call, since neither half has a UTF-8 form of its own.
        const bool pairs = high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
        if (c == u'\\') {
            out += "\\\\";
        } else if (c == u'"') {
            out += "\\\"";
        } else if (c == u'\n') {
            out += "\\n";
        } else if (c == u'\r') {
            out += "\\r";
        } else if (c == u'\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF && !pairs)) {
            appendUnitEscape(out, c);
        } else {
            const std::size_t length = pairs ? 2 : 1;
            out += text::utf16ToUtf8(s.substr(i, length)).value_or("");
            // The loop adds the other one, so a pair moves i by two and its low half is not taken
            // for a lone surrogate.
            i += length - 1;
        }
    }
    out.push_back('"');
}

// Reads a quoted text starting at line[pos] (the opening quote); moves pos past the closing quote.
std::optional<std::u16string> readQuoted(std::string_view line, std::size_t& pos) {
    if (pos >= line.size() || line[pos] != '"') return std::nullopt;
    ++pos;
    std::u16string out;
    std::size_t runStart = pos;
    // Plain bytes are gathered into runs and decoded together, because a multi-byte UTF-8
    // character cannot be converted a byte at a time. One invalid run refuses the whole text.
    const auto flushRun = [&](std::size_t end) {
        auto run = text::utf8ToUtf16(line.substr(runStart, end - runStart));
        if (!run) return false;
        out += *run;
        return true;
    };
    // Scanning bytes is enough: in UTF-8 no byte of a multi-byte character equals a quote or a
    // backslash.
    while (pos < line.size()) {
        const char c = line[pos];
        if (c == '"') {
            if (!flushRun(pos)) return std::nullopt;
            ++pos;
            return out;
        }
        if (c != '\\') {
            ++pos;
            continue;
        }
        // The run before the escape is flushed first to keep the order: in a\nb, "a" goes out,
        // then the line feed, and "b" starts a new run. A backslash that ends the line has nothing
        // to escape and fails.
        if (!flushRun(pos) || pos + 1 >= line.size()) return std::nullopt;
        const char e = line[pos + 1];
        pos += 2;
        switch (e) {
            case '\\': out.push_back(u'\\'); break;
            case '"': out.push_back(u'"'); break;
            case 'n': out.push_back(u'\n'); break;
            case 'r': out.push_back(u'\r'); break;
            case 't': out.push_back(u'\t'); break;
            case 'u': {
                if (pos + 4 > line.size()) return std::nullopt;
                unsigned v = 0;
                for (std::size_t k = 0; k < 4; ++k) {
                    if (!isHex(line[pos + k])) return std::nullopt;
                    v = v * 16 + hexValue(line[pos + k]);
                }
                // Stored as a bare unit without a surrogate check, so the lone surrogates that
                // appendQuoted escapes come back unchanged.
                out.push_back(static_cast<char16_t>(v));
                pos += 4;
                break;
            }
            default: return std::nullopt;
        }
        runStart = pos;
    }
    return std::nullopt;  // no closing quote: a cut-off line
}

// Also drops the carriage return of a CRLF line. Spaces inside quotes or brackets are not reached,
// as the delimiters shield them.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One value line into `key`; false (and nothing changed) when it is malformed.
bool readValueLine(std::string_view line, Key& key) {
    std::size_t pos = 0;
    auto name = readQuoted(line, pos);
    if (!name || pos >= line.size() || line[pos] != '=') return false;
    ++pos;
    Value value;
    value.name = *name;
    const std::string_view rest = line.substr(pos);
    constexpr std::string_view dwordPrefix = "dword:";
    if (rest.substr(0, dwordPrefix.size()) == dwordPrefix) {
        // Exactly eight digits, as written: a cut-off number must not pass for a smaller one.
        const std::string_view digits = rest.substr(dwordPrefix.size());
        if (digits.size() != 8) return false;
        for (char c : digits) {
            if (!isHex(c)) return false;
            // Each digit moves the earlier ones up four bits: 0000001F reaches 1, then 1 * 16 + 15
            // = 31.
            value.dword = (value.dword << 4) | hexValue(c);
        }
        value.isDword = true;
    } else {
        auto textValue = readQuoted(line, pos);
        // Text after the closing quote makes the line malformed.
        if (!textValue || pos != line.size()) return false;
        value.text = std::move(*textValue);
    }
    // Stored under the folded name, so of two lines whose names differ only in case the later one
    // wins.
    key.values[text::folded(value.name)] = std::move(value);
    return true;
}

}  // namespace

// Drops one leading backslash and keeps the spelling; folding is left to the caller. An empty
// result is the root key, while nullopt means a malformed path.
std::optional<std::u16string> normalKeyPath(std::u16string_view path) {
    if (!path.empty() && path.front() == u'\\') path.remove_prefix(1);
    if (path.empty()) return std::u16string();
    std::size_t componentLength = 0;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char16_t c = path[i];
        if (c == u'\\') {
            // An empty component, as in A\\B, is refused; the check after the loop does the same
            // for a trailing backslash.
            if (componentLength == 0) return std::nullopt;
            componentLength = 0;
            continue;
        }
        // Control characters, line feeds among them, are refused because toText writes paths
        // unescaped on a single line.
        if (c < 0x20 || c == 0x7F || ++componentLength > MaxComponentUnits) return std::nullopt;
    }
    if (componentLength == 0) return std::nullopt;
    if (!text::utf16ToUtf8(path)) return std::nullopt;  // lone surrogates could not be written to the file
    return std::u16string(path);
}

Key& addKey(Store& store, const std::u16string& normalPath) {
    // Parents first, so that a key never exists without them.
    for (std::size_t cut = normalPath.find(u'\\'); cut != std::u16string::npos; cut = normalPath.find(u'\\', cut + 1)) {
        const std::u16string parent = normalPath.substr(0, cut);
        // try_emplace leaves an existing key alone, with its values and first spelling. For A\B\C
        // this adds A, then A\B.
        store.try_emplace(text::folded(parent), Key{parent, {}});
    }
    return store.try_emplace(text::folded(normalPath), Key{normalPath, {}}).first->second;
}

std::string toText(const Store& store) {
    std::string out = "; Quorble device registry: keys and values under the local-machine root (UTF-8)\n";
    // A key without values still gets its heading, so it survives a reload; the root is written as
    // [].
    for (const auto& [folded, key] : store) {
        out += "\n[";
        out += text::utf16ToUtf8(key.path).value_or("");
        out += "]\n";
        for (const auto& [foldedName, value] : key.values) {
            appendQuoted(out, value.name);
            out.push_back('=');
            if (value.isDword) {
                char buffer[16];
                std::snprintf(buffer, sizeof buffer, "dword:%08X", unsigned(value.dword));
                out += buffer;
            } else {
                appendQuoted(out, value.text);
            }
            out.push_back('\n');
        }
    }
    return out;
}

Store fromText(std::string_view text) {
    Store store;
    Key* current = nullptr;
    constexpr std::string_view bom = "\xEF\xBB\xBF";
    if (text.substr(0, bom.size()) == bom) text.remove_prefix(bom.size());
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Cleared before the heading is checked, so values below a malformed heading are
            // dropped instead of landing in the previous key.
            current = nullptr;
            if (line.back() != ']') continue;
            const auto wide = text::utf8ToUtf16(line.substr(1, line.size() - 2));
            const auto path = wide ? normalKeyPath(*wide) : std::nullopt;
            if (path) current = &addKey(store, *path);
            continue;
        }
        // The result is ignored on purpose: a damaged line loses only its own value and reading
        // goes on.
        if (current != nullptr) readValueLine(line, *current);
    }
    return store;
}

}  // namespace plat::reg
