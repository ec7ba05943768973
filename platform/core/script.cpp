// Parsing of input scripts.
#include "platform/core/script.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/utf.h"
#include "platform/window.h"

namespace plat::core {
namespace {

// 86,400,000 ms, which fits easily in 32 bits.
constexpr std::uint32_t MaxWaitMs = 24u * 3600u * 1000u;

// The unsigned char parameter matters: std::tolower is undefined for negative values, which bytes
// above 127 would be where char is signed.
std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The words are views into `s`, not copies. parseScript depends on that when it works out from a
// word's address where the text after it starts.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        // With trailing spaces the scan reaches the end without a word, and the length test below
        // drops the empty piece.
        const std::size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Succeeds only if the whole string is a number from `low` to `high`, and leaves `out` alone
// otherwise. A minus sign works for signed T only, a plus sign for none.
template <typename T>
bool number(std::string_view s, T& out, T low, T high) {
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < low || v > high) return false;
    out = v;
    return true;
}

struct NamedKey {
    const char* name;
    std::uint32_t code;
    // 0 for a key that types no character.
    char16_t typed;
};
constexpr NamedKey NamedKeys[] = {
    {"return", KeyReturn, u'\r'}, {"escape", KeyEscape, 0x1B}, {"backspace", KeyBack, 0x08}, {"tab", KeyTab, u'\t'},
    {"space", KeySpace, u' '},    {"left", KeyLeft, 0},        {"right", KeyRight, 0},       {"up", KeyUp, 0},
    {"down", KeyDown, 0},         {"home", KeyHome, 0},        {"end", KeyEnd, 0},           {"delete", KeyDelete, 0},
    {"f1", KeyF1, 0},             {"f10", KeyF10, 0},          {"f11", KeyF11, 0},           {"alt", KeyAlt, 0},
};

}  // namespace

// Strips modifier prefixes in any order by repeating the pass until one finds nothing.
// "Alt+Ctrl+x" loses "alt+" in the first pass and "ctrl+" in the second, leaving "x" with both
// flags set.
bool parseKeyName(std::string_view name, std::uint32_t& code, char16_t& typed, KeyModifiers& modifiers) {
    std::string rest = lower(name);
    modifiers = {};
    for (bool more = true; more;) {
        more = false;
        for (auto [prefix, flag] : {std::pair{"ctrl+", &modifiers.ctrl}, std::pair{"shift+", &modifiers.shift},
                                    std::pair{"alt+", &modifiers.alt}}) {
            const std::string p = prefix;
            // Something must remain after the prefix: a bare "ctrl+" is not stripped and then
            // matches no key.
            if (rest.size() > p.size() && rest.compare(0, p.size(), p) == 0) {
                *flag = true;
                rest.erase(0, p.size());
                more = true;
            }
        }
    }
    for (const NamedKey& k : NamedKeys) {
        if (rest == k.name) {
            code = k.code;
            typed = k.typed;
            return true;
        }
    }
    if (rest.size() == 1 && std::isalnum(static_cast<unsigned char>(rest[0]))) {
        const char c = rest[0];
        code = keyCodeFor(char16_t(c));
        // The name was lowered above, so "A" and "a" both type 'a' and only "shift+a" types 'A'.
        // Digits have no upper case: "shift+1" still types '1'.
        typed = char16_t(modifiers.shift ? std::toupper(static_cast<unsigned char>(c)) : c);
        if (modifiers.ctrl || modifiers.alt) typed = 0;  // a chord types nothing
        return true;
    }
    return false;
}

// Turns the source into commands line by line and stops at the first bad line, with an error of
// the form name:line: reason: 'text'. Commands before that line stay in `out`, so only a true
// result makes it a complete script.
bool parseScript(std::string_view source, const std::string& name, Script& out, std::string& error) {
    out = Script{name, {}};
    int lineNumber = 0;
    std::size_t pos = 0;
    while (pos <= source.size()) {
        // Without a further newline find returns npos, which min turns into the end of the source;
        // the last line therefore needs no newline.
        const std::size_t end = std::min(source.find('\n', pos), source.size());
        std::string_view raw = source.substr(pos, end - pos);
        pos = end + 1;
        // Blank and comment lines count too, so the number matches what an editor shows.
        ++lineNumber;
        // Removed before anything else because `key` keeps trailing spaces and would otherwise
        // type the carriage return of a CRLF file.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        const std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') {
            if (end == source.size()) break;
            continue;
        }
        ScriptCommand c;
        c.line = lineNumber;
        c.text = std::string(line);
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(lineNumber) + ": " + what + ": '" + c.text + "'";
            return false;
        };
        // The line is trimmed and not empty, so there is always a first word.
        const auto w = words(line);
        const std::string verb = lower(w[0]);
        // The rest of the line as one piece, so a file name may hold spaces: "shot my file.png"
        // gives "my file.png".
        const std::string_view argument = trim(line.substr(w[0].size()));
        if (verb == "down" || verb == "move" || verb == "up" || verb == "tap") {
            c.kind = verb == "down" ? ScriptCommand::Kind::Down
                     : verb == "move" ? ScriptCommand::Kind::Move
                     : verb == "up"   ? ScriptCommand::Kind::Up
                                      : ScriptCommand::Kind::Tap;
            if (w.size() != 3 || !number<std::int32_t>(w[1], c.point.x, -32768, 32767) ||
                !number<std::int32_t>(w[2], c.point.y, -32768, 32767))
                return fail(verb + " needs two whole-number screen coordinates X Y");
        } else if (verb == "key") {
            c.kind = ScriptCommand::Kind::Key;
            // The text is everything after one separating space, inner and trailing spaces included.
            std::string_view text = raw.substr(std::size_t(w[0].data() - raw.data()) + w[0].size());
            // Just one separator goes: "key  a" with two spaces types a space and then 'a'.
            if (!text.empty()) text.remove_prefix(1);
            c.typed = utf8ToUtf16(text);
            if (c.typed.empty()) return fail("key needs the text to type");
        } else if (verb == "press") {
            c.kind = ScriptCommand::Kind::Press;
            if (w.size() != 2 || !parseKeyName(w[1], c.keyCode, c.keyChar, c.modifiers))
                return fail("press needs one key name (Return, Escape, BackSpace, Tab, Space, Left, Right, Up, Down, "
                            "Home, End, Delete, F1, F10, F11, Alt, a letter or a digit, with ctrl+, shift+ or alt+)");
        } else if (verb == "wait") {
            c.kind = ScriptCommand::Kind::Wait;
            if (w.size() != 2 || !number<std::uint32_t>(w[1], c.ms, 0, MaxWaitMs))
                return fail("wait needs a number of milliseconds (at most a day)");
        } else if (verb == "shot" || verb == "dump") {
            c.kind = verb == "shot" ? ScriptCommand::Kind::Shot : ScriptCommand::Kind::Dump;
            c.path = std::string(argument);
            if (c.path.empty()) return fail(verb + " needs a file name");
        } else if (verb == "quit") {
            c.kind = ScriptCommand::Kind::Quit;
            if (w.size() != 1) return fail("quit takes nothing more");
        } else {
            return fail("unknown command");
        }
        out.commands.push_back(std::move(c));
        if (end == source.size()) break;
    }
    return true;
}

bool loadScript(const std::filesystem::path& path, Script& out, std::string& error) {
    // Only a regular file is a script: a folder or /dev/null would read as an empty one (and the run would wait
    // out its 600 s), and a FIFO without a writer would block the start for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st {};
    // Checks the open descriptor rather than the path, so the file tested is the very one that is
    // read.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0) ::close(fd);
        // Closing leaves the value of `fd` as it was, so it still tells a failed open from a file
        // of the wrong kind.
        error = "cannot read the script " + path.string() + (fd >= 0 ? ": not a regular file" : "");
        return false;
    }
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(fd, buffer, sizeof buffer)) != 0) {
        // A signal interrupted the read before any data came; trying again loses nothing.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            error = "cannot read the script " + path.string();
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // The path serves as the script's name, so it starts each parse error.
    return parseScript(text, path.string(), out, error);
}

}  // namespace plat::core
