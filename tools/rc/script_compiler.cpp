// The resource script compiler: entries, blocks, numbers, paths and the checks on each.
#include "script_compiler.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <utility>

#include "bmp.h"
#include "platform/data/resource_format.h"
#include "platform/data/text.h"
#include "script_lexer.h"

namespace fs = std::filesystem;
using plat::ResType;

namespace rc {

namespace {

// Turns a resource script into typed, numbered resources, sorted for the container writer.
// compileScript reads the file and hands its text to compileScriptText, which tokenizes it, runs
// one Parser over the tokens and sorts the outcome. The parser moves a single cursor through the
// tokens, picks a handler by keyword, and handlers of braced entries give block a callback for
// their lines. Finished resources go through add, which refuses duplicate ids and an excessive
// total. The first error stops the parse, and the caller's result is replaced only on success.
constexpr std::uintmax_t MaxFileBytes = 16u * 1024u * 1024u;
// Limits the sum over all resources of one script, counted in add after conversion, so many files
// that each pass the per-file limit can still be refused together.
constexpr std::uint64_t MaxTotalBytes = 256u * 1024u * 1024u;
// Counted in UTF-16 units, not characters: a character outside the basic plane takes two of them.
constexpr std::size_t MaxTextUnits = 0xFFFF;
// Dialog sizes and positions, in dialog units, as far as the runtime accepts them.
constexpr std::int32_t Units = plat::resfmt::MaxDialogUnits;

using Line = std::vector<const Token*>;

// Changes ASCII letters only, whatever the locale, so keywords match in either case and the bytes
// of UTF-8 sequences pass through untouched.
std::string upper(std::string_view s) {
    std::string out(s);
    for (auto& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

// Decimal or 0x-hexadecimal, optionally negative; nothing for anything else or a number beyond 2^40.
std::optional<std::int64_t> parseInteger(std::string_view s) {
    bool negative = false;
    if (!s.empty() && s.front() == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    int base = 10;
    // The size must exceed 2 so that a bare "0x" stays decimal and then fails on the 'x'. A
    // leading zero alone does not mean octal: "010" is ten.
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Catches both an empty word and a lone "-".
    if (s.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : s) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // "0x1F" goes 1, then 1 * 16 + 15 = 31. Since the limit is tested after every digit, value
        // is at most 2^40 before this step and the product cannot overflow 64 bits.
        value = value * base + digit;
        if (value > (std::int64_t(1) << 40)) return std::nullopt;
    }
    return negative ? -value : value;
}

// The length test must come first, because std::equal reads as many bytes from data as the prefix
// has.
bool startsWith(std::span<const std::uint8_t> data, std::string_view prefix) {
    if (data.size() < prefix.size()) return false;
    // The cast makes the comparison unsigned; where char is signed, a prefix byte such as 0xFF
    // would otherwise compare as -1 and not match 255.
    return std::equal(prefix.begin(), prefix.end(), data.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Compares whole path components, so "/a/resources" is not inside "/a/res" although the characters
// match. The root counts as inside itself. The comparison is purely textual, so both paths have to
// be canonical already.
bool isInside(const fs::path& root, const fs::path& p) {
    auto [r, q] = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    (void)q;
    return r == root.end();
}

// Recursive descent over a finished token list. Methods returning bool give false only after fail
// has been called, or when ok_ was already false; run looks at ok_ alone, so a handler that
// returned false without fail would let parsing resume in the middle of an entry.
class Parser {
public:
    Parser(const std::vector<Token>& tokens, std::string scriptName, fs::path folder, CompileResult& out)
        : tokens_(tokens), scriptName_(std::move(scriptName)), folder_(std::move(folder)), out_(out) {}

    // The results of the entry handlers are dropped on purpose: ok_ carries the outcome. A script
    // without tokens succeeds with no resources.
    bool run(std::string& error) {
        while (ok_ && pos_ < tokens_.size()) entry();
        if (!ok_) error = error_;
        return ok_;
    }

private:
    // ---- errors and tokens ----
    bool fail(int line, const std::string& message) {
        // Keeps the first message; later calls while unwinding leave it alone. Returning false
        // lets callers write "return fail(...)".
        if (ok_) error_ = scriptName_ + ":" + std::to_string(line) + ": " + message;
        ok_ = false;
        return false;
    }
    int lastLine() const { return tokens_.empty() ? 1 : tokens_.back().line; }

    // Takes one token whatever line it is on, so an entry's id, file name or opening brace may
    // stand on a following line. At the end of the script it reports the error and returns null,
    // which callers must test.
    const Token* next(int line, const char* expected) {
        if (pos_ >= tokens_.size()) {
            fail(std::max(line, lastLine()), std::string("unexpected end of script, expected ") + expected);
            return nullptr;
        }
        return &tokens_[pos_++];
    }

    // On success the brace is the token just before pos_. Callers rely on that when they read
    // tokens_[pos_ - 1] for the line where the block opened.
    bool expectOpen(const Token& after, const std::string& what) {
        const Token* t = next(after.line, "'{'");
        if (t == nullptr) return false;
        if (t->kind != Token::Kind::Open) return fail(t->line, "expected '{' after " + what);
        return true;
    }

    // Runs `entry` on every line of a block until its closing brace; the opening brace is already taken.
    bool block(int openLine, const std::function<bool(const Line&)>& entry) {
        while (ok_) {
            if (pos_ >= tokens_.size()) {
                return fail(lastLine(), "missing '}' for the block opened at line " + std::to_string(openLine));
            }
            const Token& t = tokens_[pos_];
            if (t.kind == Token::Kind::Close) {
                // The closing brace is consumed here, so a nested block leaves the cursor just
                // behind itself and the outer block carries on from there.
                ++pos_;
                return true;
            }
            if (t.kind == Token::Kind::Open) return fail(t.line, "unexpected '{'");
            // Holds pointers into tokens_, which stays unchanged during the parse, so they remain
            // valid even while a nested block moves the cursor.
            Line line{&t};
            ++pos_;
            // A line ends at the next token that starts a source line, or at a brace. Stopping at
            // '{' leaves a POPUP's brace for its callback to take; a brace that no callback takes
            // is reported as unexpected on the next round.
            while (pos_ < tokens_.size() && !tokens_[pos_].startsLine &&
                   (tokens_[pos_].kind == Token::Kind::Word || tokens_[pos_].kind == Token::Kind::String)) {
                line.push_back(&tokens_[pos_++]);
            }
            // The callback may move pos_ itself, as the menu's does for a pop-up, so the loop
            // looks at the cursor afresh afterwards.
            if (!entry(line)) return false;
        }
        return false;
    }

    // ---- values ----
    bool number(const Token& t, std::int64_t min, std::int64_t max, std::int64_t& out, const char* what) {
        if (t.kind != Token::Kind::Word) return fail(t.line, std::string("expected ") + what + ", found \"" + t.text + "\"");
        const auto value = parseInteger(t.text);
        if (!value) return fail(t.line, "bad number '" + t.text + "'");
        if (*value < min || *value > max) {
            return fail(t.line, std::string(what) + " " + t.text + " out of range (" + std::to_string(min) + " to " +
                                    std::to_string(max) + ")");
        }
        out = *value;
        return true;
    }

    // Ids start at 1, so 0 is refused for every kind of resource.
    bool resourceId(const Token& t, std::uint32_t& id) {
        std::int64_t v = 0;
        if (!number(t, 1, plat::resfmt::MaxId, v, "id")) return false;
        id = static_cast<std::uint32_t>(v);
        return true;
    }

    // The cast is unchecked, so the caller has to pass bounds that the target type can hold.
    template <typename T>
    bool numberAs(const Token& t, std::int64_t min, std::int64_t max, T& out, const char* what) {
        std::int64_t v = 0;
        if (!number(t, min, max, v, what)) return false;
        out = static_cast<T>(v);
        return true;
    }

    bool text(const Token& t, std::u16string& out, const char* what) {
        if (t.kind != Token::Kind::String) return fail(t.line, std::string("expected ") + what + " in quotes");
        auto wide = plat::text::utf8ToUtf16(t.text);
        if (!wide) return fail(t.line, "text is not valid UTF-8");
        // Measured after conversion, because the limit is on UTF-16 units and not on the bytes in
        // the script.
        if (wide->size() > MaxTextUnits) return fail(t.line, "text is too long");
        out = std::move(*wide);
        return true;
    }

    // `count` leaves out the first token of the line, usually the keyword. In a string table that
    // first token is the id, so a line of id and text has a count of 1.
    bool arguments(const Line& line, std::size_t count, const char* usage) {
        if (line.size() != count + 1) return fail(line.front()->line, std::string("expected: ") + usage);
        return true;
    }

    // ---- files ----
    bool readNamedFile(const Token& t, std::vector<std::uint8_t>& data) {
        if (t.kind != Token::Kind::String) return fail(t.line, "expected a file name in quotes");
        std::string name = t.text;
        // Scripts may use either separator; without this, a backslash would be an ordinary
        // character of the name on systems that separate with '/'.
        std::replace(name.begin(), name.end(), '\\', '/');
        if (name.empty()) return fail(t.line, "empty file name");
        const fs::path relative(name);
        // The '/' test is needed besides is_absolute because on Windows a path with a root but no
        // drive does not count as absolute.
        bool leaves = relative.is_absolute() || name.front() == '/';
        // Refuses any ".." component, even in a path such as "a/../b" that would end up inside the
        // folder again.
        for (const auto& part : relative) leaves = leaves || part == "..";
        const fs::path full = folder_ / relative;
        std::error_code ec;
        if (!leaves) {
            // Resolving symbolic links on both sides catches a link within the folder that points
            // out of it, which the textual test cannot see. An error reported here is treated as
            // leaving the folder.
            const fs::path canonicalFolder = fs::weakly_canonical(folder_, ec);
            const fs::path canonicalFile = fs::weakly_canonical(full, ec);
            leaves = ec || !isInside(canonicalFolder, canonicalFile);
        }
        if (leaves) return fail(t.line, "path '" + t.text + "' leaves the script's folder");
        if (!fs::is_regular_file(full, ec)) return fail(t.line, "missing file '" + t.text + "'");
        const auto size = fs::file_size(full, ec);
        // Comes before the resize, so an oversized file is refused without allocating memory for
        // it.
        if (ec || size > MaxFileBytes) return fail(t.line, "file '" + t.text + "' is too large");
        std::ifstream in(full, std::ios::binary);
        data.resize(static_cast<std::size_t>(size));
        in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // A file that has become shorter since its size was taken gives a short read and is
        // refused. An empty file passes with no bytes.
        if (!in || in.gcount() != static_cast<std::streamsize>(data.size())) {
            return fail(t.line, "cannot read file '" + t.text + "'");
        }
        // Recorded only after a complete read. A file that the script names twice is listed twice.
        out_.dependencies.push_back(fs::absolute(full, ec).lexically_normal());
        return true;
    }

    // The single way into the result. Ids need to be unique within a type only, so an icon 1 and a
    // menu 1 can coexist, while strings share one id space across all string tables.
    bool add(ResType type, std::uint32_t id, std::vector<std::uint8_t> data, std::string source, int line) {
        const auto key = std::make_pair(static_cast<std::uint16_t>(type), id);
        // emplace leaves an existing entry as it is, so on a duplicate the iterator still gives
        // the line of the first definition for the message.
        const auto [it, fresh] = seen_.emplace(key, line);
        if (!fresh) {
            const std::string what = type == ResType::String ? "string" : std::string(plat::resfmt::typeName(key.first));
            return fail(line, "duplicate " + what + " id " + std::to_string(id) + " (first at line " +
                                  std::to_string(it->second) + ")");
        }
        totalBytes_ += data.size();
        if (totalBytes_ > MaxTotalBytes) return fail(line, "the resources are too large");
        out_.resources.push_back({key.first, id, std::move(data), std::move(source)});
        return true;
    }

    // ---- entries ----
    void entry() {
        const Token& t = tokens_[pos_++];
        if (t.kind != Token::Kind::Word) {
            fail(t.line, t.kind == Token::Kind::String ? "expected a resource keyword, found a string"
                                                       : "expected a resource keyword, found '" + t.text + "'");
            return;
        }
        const std::string keyword = upper(t.text);
        if (keyword == "IMAGE") fileEntry(t, ResType::Image);
        else if (keyword == "BITMAP") fileEntry(t, ResType::Bitmap);
        else if (keyword == "ICON") fileEntry(t, ResType::Icon);
        else if (keyword == "WAVE") fileEntry(t, ResType::Wave);
        else if (keyword == "RCDATA") rcData(t);
        else if (keyword == "STRINGTABLE") stringTable(t);
        else if (keyword == "ACCELERATORS") accelerators(t);
        else if (keyword == "MENU") menu(t);
        else if (keyword == "DIALOG") dialog(t);
        else fail(t.line, "unknown keyword '" + t.text + "'");
    }

    bool idAfter(const Token& keyword, std::uint32_t& id) {
        const Token* t = next(keyword.line, "an id");
        return t != nullptr && resourceId(*t, id);
    }

    // Checks the leading bytes against the keyword, so a file of the wrong format fails at compile
    // time with the script's line. The stored bytes are the file's own except for bitmaps, which
    // are converted.
    bool fileEntry(const Token& keyword, ResType type) {
        std::uint32_t id = 0;
        if (!idAfter(keyword, id)) return false;
        const Token* path = next(keyword.line, "a file name");
        std::vector<std::uint8_t> data;
        if (path == nullptr || !readNamedFile(*path, data)) return false;
        const std::string kind(plat::resfmt::typeName(static_cast<std::uint16_t>(type)));
        switch (type) {
            case ResType::Image:
                if (!startsWith(data, "GIF87a") && !startsWith(data, "GIF89a") && !startsWith(data, "\xFF\xD8\xFF")) {
                    return fail(path->line, "'" + path->text + "' is not a GIF or JPEG file");
                }
                break;
            case ResType::Icon:
                // The explicit length is required: the signature begins with zero bytes, and a
                // view made from the bare literal would end at the first one and match any file.
                if (!startsWith(data, std::string_view("\0\0\1\0", 4)) || data.size() < 6) {
                    return fail(path->line, "'" + path->text + "' is not an icon file");
                }
                break;
            case ResType::Wave:
                // The length test must stand before subspan(8), which is undefined for data
                // shorter than 8 bytes. The four bytes skipped after "RIFF" are not checked.
                if (!startsWith(data, "RIFF") || data.size() < 12 ||
                    !startsWith(std::span<const std::uint8_t>(data).subspan(8), "WAVE")) {
                    return fail(path->line, "'" + path->text + "' is not a RIFF WAVE file");
                }
                break;
            case ResType::Bitmap: {
                std::vector<std::uint8_t> dib;
                std::string problem;
                if (!bmpToDib(data, dib, problem)) return fail(path->line, "'" + path->text + "': " + problem);
                // From here on data is the converted bitmap, so the total counted in add is that
                // of the converted bytes.
                data = std::move(dib);
                break;
            }
            default: break;
        }
        return add(type, id, std::move(data), path->text, keyword.line);
    }

    // Joins the bytes of all lines in script order, so numbers and files can be mixed within one
    // resource.
    bool rcData(const Token& keyword) {
        std::uint32_t id = 0;
        if (!idAfter(keyword, id) || !expectOpen(keyword, "RCDATA " + std::to_string(id))) return false;
        const int openLine = tokens_[pos_ - 1].line;
        std::vector<std::uint8_t> data;
        std::string source = "-";
        // Counts lines to decide the source: a block of one FILE line keeps that file's name, any
        // other block gets "-".
        int lines = 0;
        const bool done = block(openLine, [&](const Line& line) {
            ++lines;
            const std::string what = line.front()->kind == Token::Kind::Word ? upper(line.front()->text) : "";
            if (what == "WORDS" || what == "BYTES") {
                const bool words = what == "WORDS";
                if (line.size() < 2) return fail(line.front()->line, "expected numbers after " + line.front()->text);
                for (std::size_t i = 1; i < line.size(); ++i) {
                    std::int64_t v = 0;
                    // The range spans signed and unsigned values, so -1 and 255 both give the byte
                    // 0xFF.
                    if (!number(*line[i], words ? -32768 : -128, words ? 65535 : 255, v, words ? "word" : "byte")) {
                        return false;
                    }
                    data.push_back(static_cast<std::uint8_t>(v & 0xFF));
                    // Words are written low byte first: 258 is 0x0102 and becomes 02 01, and -2
                    // becomes FE FF.
                    if (words) data.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
                }
                return true;
            }
            if (what == "FILE") {
                std::vector<std::uint8_t> bytes;
                if (!arguments(line, 1, "file \"name\"") || !readNamedFile(*line[1], bytes)) return false;
                data.insert(data.end(), bytes.begin(), bytes.end());
                source = lines == 1 ? line[1]->text : "-";
                return true;
            }
            return fail(line.front()->line, "unknown keyword '" + line.front()->text + "' in RCDATA (words, bytes, file)");
        });
        // Drops the name set by a FILE on the first line when more lines followed it.
        if (lines > 1) source = "-";
        return done && add(ResType::RcData, id, std::move(data), source, keyword.line);
    }

    // The table itself has no id. Every line becomes a resource of its own, and a duplicate is
    // reported at the line of its id.
    bool stringTable(const Token& keyword) {
        if (!expectOpen(keyword, "STRINGTABLE")) return false;
        return block(tokens_[pos_ - 1].line, [&](const Line& line) {
            std::uint32_t id = 0;
            std::u16string value;
            if (!arguments(line, 1, "id \"text\"") || !resourceId(*line[0], id) || !text(*line[1], value, "the text")) {
                return false;
            }
            return add(ResType::String, id, plat::resfmt::encodeString(value), "-", line[0]->line);
        });
    }

    bool accelerators(const Token& keyword) {
        std::uint32_t id = 0;
        if (!idAfter(keyword, id) || !expectOpen(keyword, "ACCELERATORS " + std::to_string(id))) return false;
        std::vector<plat::Accelerator> table;
        const bool done = block(tokens_[pos_ - 1].line, [&](const Line& line) {
            if (!arguments(line, 1, "key command (for example ctrl+Q 8)")) return false;
            plat::Accelerator a;
            if (!acceleratorKey(*line[0], a) || !numberAs(*line[1], 0, 65535, a.command, "command")) return false;
            table.push_back(a);
            return true;
        });
        // The table's size can be judged only once the block is complete.
        if (done && table.size() > 0xFFFF) return fail(keyword.line, "too many accelerators");
        return done && add(ResType::Accelerators, id, plat::resfmt::encodeAccelerators(table), "-", keyword.line);
    }

    // Strips modifiers from the left until one character is left: "ctrl+shift+q" sets ctrl and
    // shift and gives the key 'Q'. The modifiers may come in any order, and repeating one changes
    // nothing.
    bool acceleratorKey(const Token& t, plat::Accelerator& a) {
        const auto bad = [&] { return fail(t.line, "bad key '" + t.text + "' (a letter or digit, after ctrl+ shift+ alt+)"); };
        if (t.kind != Token::Kind::Word) return bad();
        std::string_view rest = t.text;
        // A '+' at the very end does not count as a separator, so "ctrl+" leaves five characters
        // and fails the length test below.
        for (std::size_t plus = rest.find('+'); plus != std::string_view::npos && plus + 1 < rest.size();
             plus = rest.find('+')) {
            const std::string modifier = upper(rest.substr(0, plus));
            if (modifier == "CTRL") a.ctrl = true;
            else if (modifier == "SHIFT") a.shift = true;
            else if (modifier == "ALT") a.alt = true;
            else return bad();
            rest.remove_prefix(plus + 1);
        }
        if (rest.size() != 1) return bad();
        char key = rest.front();
        // Stored in upper case, so "ctrl+q" and "ctrl+Q" give the same accelerator.
        if (key >= 'a' && key <= 'z') key = static_cast<char>(key - 'a' + 'A');
        if (!((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))) return bad();
        a.key = static_cast<char16_t>(key);
        return true;
    }

    bool menu(const Token& keyword) {
        std::uint32_t id = 0;
        if (!idAfter(keyword, id) || !expectOpen(keyword, "MENU " + std::to_string(id))) return false;
        std::vector<plat::MenuItemTemplate> items;
        return menuBlock(items, 1) &&
               add(ResType::Menu, id, plat::resfmt::encodeMenu(items), "-", keyword.line);
    }

    // Reads one level of a menu and calls itself for pop-ups. The level's opening brace must be
    // the token just taken, and depth is 1 for the menu itself.
    bool menuBlock(std::vector<plat::MenuItemTemplate>& items, int depth) {
        using Kind = plat::MenuItemTemplate::Kind;
        return block(tokens_[pos_ - 1].line, [&](const Line& line) {
            const std::string what = line.front()->kind == Token::Kind::Word ? upper(line.front()->text) : "";
            plat::MenuItemTemplate item;
            if (items.size() >= plat::resfmt::MaxMenuItems) return fail(line.front()->line, "too many menu items");
            if (what == "ITEM") {
                if (!arguments(line, 2, "ITEM \"text\" command") || !text(*line[1], item.text, "the item's text") ||
                    !numberAs(*line[2], 0, 65535, item.command, "command")) {
                    return false;
                }
            } else if (what == "SEPARATOR") {
                if (!arguments(line, 0, "SEPARATOR")) return false;
                item.kind = Kind::Separator;
            } else if (what == "POPUP") {
                item.kind = Kind::Popup;
                if (!arguments(line, 1, "POPUP \"text\" {") || !text(*line[1], item.text, "the pop-up's text")) return false;
                // Tested before descending, which bounds the recursion as well as the nesting:
                // items at level MaxMenuDepth are accepted, a pop-up there is not.
                if (depth >= plat::resfmt::MaxMenuDepth) return fail(line.front()->line, "menu nested too deeply");
                // The children go into the local item, which joins its parent's list below only
                // after its whole block has parsed.
                if (!expectOpen(*line.back(), "POPUP") || !menuBlock(item.children, depth + 1)) return false;
            } else {
                return fail(line.front()->line, "unknown keyword '" + line.front()->text + "' in MENU (POPUP, ITEM, SEPARATOR)");
            }
            items.push_back(std::move(item));
            return true;
        });
    }

    // Lines may come in any order. When a setting such as SIZE is repeated the last one wins,
    // while CONTROL lines add up in script order.
    bool dialog(const Token& keyword) {
        std::uint32_t id = 0;
        if (!idAfter(keyword, id) || !expectOpen(keyword, "DIALOG " + std::to_string(id))) return false;
        plat::DialogTemplate d;
        bool sized = false;
        const bool done = block(tokens_[pos_ - 1].line, [&](const Line& line) {
            const std::string what = line.front()->kind == Token::Kind::Word ? upper(line.front()->text) : "";
            if (what == "CAPTION") return arguments(line, 1, "caption \"text\"") && text(*line[1], d.caption, "the caption");
            if (what == "SIZE") {
                sized = true;
                return arguments(line, 2, "size width height") && numberAs(*line[1], 0, Units, d.width, "width") &&
                       numberAs(*line[2], 0, Units, d.height, "height");
            }
            if (what == "FONT") {
                return arguments(line, 2, "font \"face\" points") && text(*line[1], d.fontFace, "the font face") &&
                       numberAs(*line[2], 1, plat::resfmt::MaxFontPoints, d.fontPoints, "font size");
            }
            if (what == "STYLE") return arguments(line, 1, "style number") && style(*line[1], d.style);
            if (what == "CONTROL") return control(line, d);
            return fail(line.front()->line, "unknown keyword '" + line.front()->text +
                                                "' in DIALOG (caption, size, font, style, CONTROL)");
        });
        // Size is the one line a dialog must have. The flag is needed because an explicit size of
        // 0 is allowed and could not be told from a missing one.
        if (done && !sized) return fail(keyword.line, "DIALOG " + std::to_string(id) + " has no size");
        return done && add(ResType::Dialog, id, plat::resfmt::encodeDialog(d), "-", keyword.line);
    }

    bool style(const Token& t, std::uint32_t& out) {
        // Styles are bit sets: negative numbers are taken as their 32-bit two's complement.
        std::int64_t v = 0;
        if (!number(t, -2147483648LL, 0xFFFFFFFFLL, v, "style")) return false;
        // The mask keeps the low 32 bits: -1 becomes 0xFFFFFFFF and -2147483648 becomes
        // 0x80000000.
        out = static_cast<std::uint32_t>(v & 0xFFFFFFFF);
        return true;
    }

    bool control(const Line& line, plat::DialogTemplate& d) {
        using Kind = plat::DialogControlTemplate::Kind;
        const char* usage = "CONTROL kind id x y w h \"text\" [style N]";
        // Eight tokens are the keyword, kind, id, four numbers and the text; the optional STYLE
        // and its number make ten. Nine would be a STYLE without its number or a stray word.
        if (line.size() != 8 && line.size() != 10) return fail(line.front()->line, std::string("expected: ") + usage);
        if (d.controls.size() >= 0xFFFF) return fail(line.front()->line, "too many controls");
        plat::DialogControlTemplate c;
        static const std::map<std::string, Kind> kinds = {{"LTEXT", Kind::LText},   {"CTEXT", Kind::CText},
                                                          {"EDIT", Kind::Edit},     {"BUTTON", Kind::Button},
                                                          {"DEFBUTTON", Kind::DefButton}, {"PICTURE", Kind::Picture}};
        const auto kind = line[1]->kind == Token::Kind::Word ? kinds.find(upper(line[1]->text)) : kinds.end();
        if (kind == kinds.end()) {
            return fail(line[1]->line, "unknown control kind '" + line[1]->text +
                                           "' (LTEXT, CTEXT, EDIT, BUTTON, DEFBUTTON, PICTURE)");
        }
        c.kind = kind->second;
        // Positions may be negative, sizes may not. The id range includes -1 besides the 16-bit
        // values.
        if (!numberAs(*line[2], -1, 65535, c.id, "control id") || !numberAs(*line[3], -Units, Units, c.x, "x") ||
            !numberAs(*line[4], -Units, Units, c.y, "y") || !numberAs(*line[5], 0, Units, c.w, "width") ||
            !numberAs(*line[6], 0, Units, c.h, "height") || !text(*line[7], c.text, "the control's text")) {
            return false;
        }
        if (line.size() == 10) {
            if (line[8]->kind != Token::Kind::Word || upper(line[8]->text) != "STYLE") {
                return fail(line[8]->line, std::string("expected: ") + usage);
            }
            if (!style(*line[9], c.style)) return false;
        }
        // A picture's text refers to a bitmap: "#12" means id 12, and "#0x10" means 16. An empty
        // text is accepted and names none.
        if (c.kind == Kind::Picture && !c.text.empty()) {
            // Parses the token's UTF-8 text instead of c.text, since parseInteger takes bytes. '#'
            // is one unit in both encodings, so index 1 is the same place in each.
            const auto picture = c.text.size() > 1 && c.text.front() == u'#'
                                     ? parseInteger(line[7]->text.substr(1))
                                     : std::nullopt;
            if (!picture || *picture < 1 || *picture > plat::resfmt::MaxId || line[7]->text[1] == '-') {
                return fail(line[7]->line, "a picture names its bitmap as \"#id\", found \"" + line[7]->text + "\"");
            }
        }
        d.controls.push_back(std::move(c));
        return true;
    }

    // Held by reference, as is out_: the token list and the result must outlive the parser.
    const std::vector<Token>& tokens_;
    std::string scriptName_;
    fs::path folder_;
    CompileResult& out_;
    std::size_t pos_ = 0;
    bool ok_ = true;
    std::string error_;
    // Maps type and id to the line of the first definition, for the duplicate check in add.
    std::map<std::pair<std::uint16_t, std::uint32_t>, int> seen_;
    std::uint64_t totalBytes_ = 0;
};

}  // namespace

bool compileScriptText(std::string_view source, const std::string& scriptName, const fs::path& folder,
                       CompileResult& out, std::string& error, const Defines& defines) {
    std::vector<Token> tokens;
    int line = 0;
    std::string problem;
    if (!tokenize(source, tokens, line, problem, defines)) {
        error = scriptName + ":" + std::to_string(line) + ": " + problem;
        return false;
    }
    // Parsing fills a local result, so a failure halfway leaves the caller's out as it was.
    CompileResult result;
    if (!Parser(tokens, scriptName, folder, result).run(error)) return false;
    // add has refused equal pairs of type and id, so the order is fully determined although
    // std::sort is not stable.
    std::sort(result.resources.begin(), result.resources.end(), [](const auto& a, const auto& b) {
        return std::tie(a.type, a.id) < std::tie(b.type, b.id);
    });
    out = std::move(result);
    return true;
}

// Adds the script itself at the front of the dependencies, which compileScriptText cannot do
// because it has just the text and a name for messages.
bool compileScript(const fs::path& script, CompileResult& out, std::string& error, const Defines& defines) {
    std::ifstream in(script, std::ios::binary);
    std::error_code ec;
    // On some systems a directory can be opened as a stream and fails only when read, so it is
    // ruled out explicitly.
    if (!in || fs::is_directory(script, ec)) {
        error = script.string() + ": cannot read the script";
        return false;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::path folder = script.parent_path();
    // A bare file name has no parent path; "." gives the containment check a real folder to
    // compare with.
    if (folder.empty()) folder = ".";
    if (!compileScriptText(source, script.string(), folder, out, error, defines)) return false;
    out.dependencies.insert(out.dependencies.begin(), fs::absolute(script, ec).lexically_normal());
    return true;
}

// Passes on type, id and data in the sorted order; the source name is not handed to the container
// writer.
std::vector<std::uint8_t> containerBytes(const CompileResult& result) {
    std::vector<plat::resfmt::Resource> resources;
    resources.reserve(result.resources.size());
    for (const auto& r : result.resources) resources.push_back({r.type, r.id, r.data});
    return plat::resfmt::writeContainer(std::move(resources));
}

}  // namespace rc
