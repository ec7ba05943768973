// The host options of the program's command line.
#include <charconv>
#include <string_view>

#include "platform/device.h"

namespace plat {
namespace {

constexpr const char* PlayerOptions =
    "  --scale N          open the window N times the 240 x 320 screen (default and most: the largest that\n"
    "                     fits the desktop); any window size shows the whole screen\n"
    "  --fullscreen       start full screen (F11 toggles)\n"
    "  --root DIR         keep the game's files in DIR (default: $QUORBLE_ROOT, else $XDG_DATA_HOME/quorble,\n"
    "                     else ~/.local/share/quorble)\n"
    "  -h, --help         show this text\n"
    "  --help-all         show this text and the options for testing\n"
    "  --version          show the version\n";

// Begins with an empty line because deviceOptionsHelp appends it straight after the player
// options.
constexpr const char* TestingOptions =
    "\n"
    "Options for testing:\n"
    "  --headless         run without a window or sound\n"
    "  --script FILE      feed the input commands of FILE (listed in man quorble)\n"
    "  --clock FILETIME   start the device clock at FILETIME (100-ns units since 1601-01-01 UTC)\n"
    "  --fast             with --headless: run in virtual time, as fast as possible\n";

// 9999-12-31 23:59:59.999: later clocks have no four-digit year.
constexpr std::uint64_t LatestClock = 2650467743999999999ULL;

// Accepts digits only, over the whole string: from_chars stops at the first other character, so
// "12x" fails the end test, and a number too large for T fails through `ec`. Signs are refused up
// front, which makes the rule the same for signed and unsigned T.
template <typename T>
bool wholeNumber(std::string_view s, T& out) {
    if (s.empty() || s.front() == '+' || s.front() == '-') return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

// Works from left to right and stops at the first error, returning false with `error` set; `out`
// may then be partly filled. True with `exitNow` set means the caller should show what `out.info`
// asks for.
bool parseDeviceOptions(int argc, char** argv, DeviceOptions& out, bool& exitNow, std::string& error) {
    out = DeviceOptions{};
    exitNow = false;
    error.clear();
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        std::string_view value;
        bool hasValue = false;
        // Splits at the first '=' only: "--root=a=b" gives the option "--root" and the value
        // "a=b". A single-dash argument such as "-h=x" stays whole and ends up as unknown.
        if (const auto eq = arg.find('='); arg.substr(0, 2) == "--" && eq != std::string_view::npos) {
            value = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasValue = true;
        }
        // Moves `i` past the value so the loop does not read it as an option. The next argument is
        // taken whatever it looks like: "--root --fast" names a folder "--fast".
        auto takeValue = [&]() -> bool {
            if (hasValue) return true;
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            value = argv[++i];
            return true;
        };
        auto flag = [&](bool& field) -> bool {
            if (hasValue) {
                error = std::string(arg) + " takes no value";
                return false;
            }
            field = true;
            return true;
        };
        if (arg == "-h" || arg == "--help" || arg == "--help-all" || arg == "--version") {
            if (hasValue) {
                error = std::string(arg) + " takes no value";
                return false;
            }
            out.info = arg == "--version"    ? InfoRequest::Version
                       : arg == "--help-all" ? InfoRequest::HelpAll
                                             : InfoRequest::Help;
            // Returns at once, so later arguments go unchecked: "--help --bogus" shows the help,
            // while "--bogus --help" is an error.
            exitNow = true;
            return true;
        }
        if (arg == "--headless") {
            if (!flag(out.headless)) return false;
        } else if (arg == "--fast") {
            if (!flag(out.fast)) return false;
        } else if (arg == "--fullscreen") {
            if (!flag(out.fullscreen)) return false;
        } else if (arg == "--scale") {
            if (!takeValue()) return false;
            if (!wholeNumber(value, out.scale) || out.scale < 1 || out.scale > 16) {
                error = "--scale needs a whole number from 1 to 16, not '" + std::string(value) + "'";
                return false;
            }
        } else if (arg == "--root" || arg == "--script") {
            if (!takeValue()) return false;
            // "--root=" does carry a value, an empty one, so takeValue lets it through and it has
            // to be caught here.
            if (value.empty()) {
                error = std::string(arg) + " needs a non-empty value";
                return false;
            }
            if (arg == "--root") {
                out.root = std::string(value);
            } else {
                out.scriptPath = std::string(value);
            }
        } else if (arg == "--clock") {
            if (!takeValue()) return false;
            // Parsed into a local first, so `out.startFileTime` changes only for a valid time.
            std::uint64_t t = 0;
            if (!wholeNumber(value, t) || t > LatestClock) {
                error = "--clock needs a file time (100-ns units since 1601, up to the year 9999), not '" + std::string(value) + "'";
                return false;
            }
            out.startFileTime = t;
        } else {
            // Quotes argv[i] because `arg` has lost any "=value" part by now.
            error = "unknown option '" + std::string(argv[i]) + "' (see --help)";
            return false;
        }
    }
    // Tested after the loop so that the two options may come in either order.
    if (out.fast && !out.headless) {
        error = "--fast needs --headless";
        return false;
    }
    return true;
}

std::string deviceOptionsHelp(bool all) { return std::string(PlayerOptions) + (all ? TestingOptions : ""); }

}  // namespace plat
