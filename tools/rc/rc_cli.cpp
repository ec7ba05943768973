// quorble-rc: compile a script to a container and/or C++ source, or list a script or a container.
#include "rc_cli.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "outputs.h"
#include "platform/data/resource_format.h"
#include "script_compiler.h"

namespace fs = std::filesystem;

namespace rc {

namespace {

// Parses the arguments into Options, then either lists a file's resources or compiles a script and
// writes the outputs asked for. Both paths share compileScript, so a listed script goes through
// the same compilation, with the same defines, as a built one. Errors go to err and give exit code
// 1; listings and help go to out.
constexpr const char* Usage =
    "usage: quorble-rc SCRIPT [-o OUT.bin] [--cpp OUT.cpp --symbol NAME [--header OUT.h]] [--depfile OUT.d]\n"
    "                  [-D NAME=VALUE]...\n"
    "       quorble-rc --list FILE [-D NAME=VALUE]...\n"
    "                  (a script or a compiled file: one line TYPE ID SIZE SOURCE per resource)\n"
    "  -D NAME=VALUE   a string's ${NAME} becomes VALUE\n";

// An unset optional means that output was not asked for; an empty script or symbol means none was
// given.
struct Options {
    std::string script;
    std::optional<fs::path> binary, cpp, header, depfile;
    std::string symbol;
    std::optional<std::string> list;
    Defines defines;
};

// Cuts at the first '=', so "A=b=c" defines A as "b=c" and "A=" defines it as empty. A later
// define of the same name replaces the earlier one.
bool addDefine(std::string_view text, Defines& defines, std::string& error) {
    const std::size_t eq = text.find('=');
    // Without an '=' this is the whole text, as substr accepts npos as a length; the test below
    // then refuses it.
    const std::string_view name = text.substr(0, eq);
    if (eq == std::string_view::npos || !isDefineName(name)) {
        error = "-D needs NAME=VALUE, not '" + std::string(text) + "'";
        return false;
    }
    defines.insert_or_assign(std::string(name), std::string(text.substr(eq + 1)));
    return true;
}

// Collects the options in one pass in whatever order they come, then checks the combination. The
// caller must pass an empty error, because the last checks report success by its still being
// empty.
bool parseOptions(const std::vector<std::string>& args, Options& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the argument after the option and moves i onto it, so the loop does not read it
        // again. It takes that argument even when it begins with a dash.
        const auto value = [&](const char* name) -> std::optional<std::string> {
            if (i + 1 >= args.size()) {
                error = std::string(name) + " needs a value";
                return std::nullopt;
            }
            return args[++i];
        };
        std::optional<std::string> v;
        if (a == "-o") {
            if (!(v = value("-o"))) return false;
            o.binary = *v;
        } else if (a == "--cpp") {
            if (!(v = value("--cpp"))) return false;
            o.cpp = *v;
        } else if (a == "--header") {
            if (!(v = value("--header"))) return false;
            o.header = *v;
        } else if (a == "--symbol") {
            if (!(v = value("--symbol"))) return false;
            o.symbol = *v;
        } else if (a == "--depfile") {
            if (!(v = value("--depfile"))) return false;
            o.depfile = *v;
        } else if (a == "-D" || (a.size() > 2 && a.rfind("-D", 0) == 0)) {
            // Accepts both "-D NAME=VALUE" and "-DNAME=VALUE"; only the first form uses up another
            // argument.
            if (a == "-D" && !(v = value("-D"))) return false;
            if (!addDefine(a == "-D" ? *v : a.substr(2), o.defines, error)) return false;
        } else if (a == "--list") {
            if (!(v = value("--list"))) return false;
            o.list = *v;
        } else if (!a.empty() && a.front() == '-') {
            error = "unknown option '" + a + "'";
            return false;
        } else if (o.script.empty()) {
            o.script = a;
        } else {
            error = "more than one script given";
            return false;
        }
    }
    if (o.list) {
        // Defines are not refused here, since listing a script compiles it and may need them.
        if (!o.script.empty() || o.binary || o.cpp || o.header || o.depfile) {
            error = "--list takes no other arguments";
            return false;
        }
        return true;
    }
    // The first rule broken gives the message. A header alone counts as an output, but like the
    // source it needs a symbol, the name of the function it declares.
    if (o.script.empty()) error = "no script given";
    else if (!o.binary && !o.cpp && !o.header) error = "nothing to write: give -o, --cpp or --header";
    else if ((o.cpp || o.header) && !isIdentifier(o.symbol)) error = "--cpp and --header need --symbol NAME (a C++ identifier)";
    else if (!o.symbol.empty() && !o.cpp && !o.header) error = "--symbol is for --cpp and --header";
    return error.empty();
}

void printEntry(std::ostream& out, std::uint16_t type, std::uint32_t id, std::size_t size, const std::string& source) {
    out << plat::resfmt::typeName(type) << ' ' << id << ' ' << size << ' ' << source << '\n';
}

int list(const std::string& file, const Defines& defines, std::ostream& out, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    // Opening a directory as a stream can succeed on some platforms, so it is tested for
    // separately.
    if (!in || fs::is_directory(file, ec)) {
        err << file << ": cannot read the file\n";
        return 1;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The content decides, not the file's extension: a file starting with the container's magic
    // bytes is read as a container, anything else is compiled as a script. The size test comes
    // first so that a shorter file is not read past its end.
    if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, std::begin(plat::resfmt::Magic))) {
        const auto entries = plat::resfmt::readContainer(bytes);
        if (!entries) {
            err << file << ": not a valid compiled resource file\n";
            return 1;
        }
        // Entries of a container are listed with "-" in the source column, which keeps four
        // columns in both kinds of listing.
        for (const auto& e : *entries) printEntry(out, e.type, e.id, e.size, "-");
        return 0;
    }
    CompileResult result;
    std::string error;
    if (!compileScript(file, result, error, defines)) {
        err << error << '\n';
        return 1;
    }
    for (const auto& r : result.resources) printEntry(out, r.type, r.id, r.data.size(), r.source);
    return 0;
}

// Compiles once and writes each output from the same container bytes. It stops at the first failed
// write, and outputs already written stay in place.
int compile(const Options& o, std::ostream& err) {
    CompileResult result;
    std::string error;
    if (!compileScript(o.script, result, error, o.defines)) {
        err << error << '\n';
        return 1;
    }
    const std::vector<std::uint8_t> bytes = containerBytes(result);
    std::vector<fs::path> targets;
    // A path joins targets only after its file is written, in absolute form, so the depfile names
    // it the same way whatever the working directory.
    const auto write = [&](const fs::path& path, std::string_view content) {
        if (!writeFile(path, content)) {
            err << path.string() << ": cannot write the file\n";
            return false;
        }
        std::error_code ec;
        targets.push_back(fs::absolute(path, ec).lexically_normal());
        return true;
    };
    if (o.binary && !write(*o.binary, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        return 1;
    }
    // Only the script's file name goes into the source, so the text does not change with the
    // folder it is built from.
    if (o.cpp && !write(*o.cpp, cppSource(bytes, o.symbol, fs::path(o.script).filename().string()))) return 1;
    if (o.header && !write(*o.header, cppHeader(o.symbol))) return 1;
    // Must come last: targets is complete only after the other writes. Its text is built before
    // the write adds the depfile's own path, so the depfile does not list itself.
    if (o.depfile && !write(*o.depfile, depfile(targets, result.dependencies))) return 1;
    return 0;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    // Help is recognised only as the sole argument; beside others it is reported as an unknown
    // option.
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        out << Usage;
        return 0;
    }
    Options options;
    std::string error;
    if (!parseOptions(args, options, error)) {
        err << "quorble-rc: " << error << '\n' << Usage;
        return 1;
    }
    if (options.list) return list(*options.list, options.defines, out, err);
    return compile(options, err);
}

}  // namespace rc
