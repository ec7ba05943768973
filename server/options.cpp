// Reading quorble-server's options.
#include "server/options.h"

#include <charconv>
#include <string_view>

namespace server {

// Turns the command line into Options. parseOptions() goes through the arguments once from left to
// right, taking the values of options from the arguments after them, and then checks what concerns
// several options together. On failure it returns false with a message in `error`, and `out` may
// already be partly filled. usage() is plain text apart from the parser, so an option or default
// changed in one place has to be changed in the other.
const char* usage() {
    return "usage: quorble-server --listen HOST:PORT --db FILE|URL [--site DIR] [options]\n"
           "       quorble-server --db FILE|URL hide|show game GAMEKEY\n"
           "       quorble-server --db FILE|URL hide|show name NAME\n"
           "       quorble-server --db FILE|URL migrate\n"
           "\n"
           "Serves the daily boards: takes share codes of finished daily games, replays each, and keeps those\n"
           "that were legally played on the day's board.\n"
           "\n"
           "  --listen HOST:PORT     the address to serve on (default 127.0.0.1:8080; port 0 picks a free one)\n"
           "  --db FILE|URL          an SQLite file (made when missing) or postgresql://USER@HOST/DATABASE\n"
           "  --site DIR             also serve the browser version from DIR (scripts/web builds build-web/site)\n"
           "  --threads N            threads for connections (default: one per core); 4 per thread for requests\n"
           "  --submits-per-minute N scores one address may send a minute, after a burst of twice as many\n"
           "                         (default 6; 0 takes every score)\n"
           "  --trust-proxy ADDR     take the client's address from X-Forwarded-For when the connection comes\n"
           "                         from ADDR (a proxy in front of the server); may be given more than once\n"
           "  --request-seconds N    the time a client has to send a whole request (default 15)\n"
           "  --quiet                no log line per request\n"
           "  --today DATE           testing: the server's date is DATE (YYYY-MM-DD, or YYYY-MM-DDTHH:MM UTC)\n"
           "  hide|show game KEY     takes a game off the boards (its name's next best game stands instead), or\n"
           "                         puts it back; KEY is the \"game\" of its entry\n"
           "  hide|show name NAME    takes every entry of a name off the boards (and refuses its new scores), or\n"
           "                         puts them back\n"
           "  migrate                brings the database's schema up to date and ends (every start does it too)\n"
           "  -h, --help             shows this text\n"
           "  --version              shows the version\n";
}

bool parseOptions(int argc, const char* const* argv, Options& out, std::string& error) {
    // Remembered apart, because a host and port equal to the defaults would not show that the
    // option was given.
    bool listenGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves `i` on to the value, so the loop does not read it as an option. The next argument
        // is taken whatever it looks like, even with leading dashes.
        const auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            // Returns at once, so neither the rest of the line nor the need for --db matters; a
            // mistake further left is still reported first.
            out.command = Options::Command::Help;
            return true;
        } else if (arg == "--version") {
            out.command = Options::Command::Version;
            return true;
        } else if (arg == "--listen") {
            if (!value(text)) return false;
            // The last colon, since an IPv6 address has colons of its own: [::1]:8080 is split
            // before 8080.
            const std::size_t colon = text.rfind(':');
            unsigned port = 0;
            const char* end = text.data() + text.size();
            // from_chars stops at the first character that is no digit, so the number counts only
            // if it reached the end: 8080x is refused. The range is checked before the cast to 16
            // bits, which would turn 70000 into 4464.
            if (colon == std::string::npos || colon + 1 == text.size() ||
                std::from_chars(text.data() + colon + 1, end, port).ptr != end || port > 65535) {
                error = "--listen takes HOST:PORT, for example 127.0.0.1:8080 or [::1]:8080";
                return false;
            }
            out.host = text.substr(0, colon);
            // The brackets only set the address apart from the port; the server's address parser
            // takes ::1 without them.
            if (out.host.size() > 2 && out.host.front() == '[' && out.host.back() == ']') {
                out.host = out.host.substr(1, out.host.size() - 2);
            }
            out.port = static_cast<std::uint16_t>(port);
            listenGiven = true;
        } else if (arg == "--db") {
            if (!value(out.db)) return false;
        } else if (arg == "--site") {
            if (!value(out.site)) return false;
        } else if (arg == "--today") {
            if (!value(out.today)) return false;
        } else if (arg == "--threads") {
            if (!value(text)) return false;
            const char* end = text.data() + text.size();
            // 0 is refused because main() reads it as no number given, and then goes by the
            // machine's cores.
            if (std::from_chars(text.data(), end, out.threads).ptr != end || out.threads < 1 || out.threads > 256) {
                error = "--threads takes 1 to 256";
                return false;
            }
        } else if (arg == "--submits-per-minute") {
            if (!value(text)) return false;
            const char* end = text.data() + text.size();
            // Unlike the number of threads, 0 is allowed here: it lifts the limit.
            if (std::from_chars(text.data(), end, out.submitsPerMinute).ptr != end || out.submitsPerMinute < 0) {
                error = "--submits-per-minute takes a number, 0 or more";
                return false;
            }
        } else if (arg == "--trust-proxy") {
            if (!value(text)) return false;
            // Adds to the list, while of the other options that take a value the last one given
            // stands.
            out.trustedProxies.push_back(text);
        } else if (arg == "--request-seconds") {
            if (!value(text)) return false;
            const char* end = text.data() + text.size();
            if (std::from_chars(text.data(), end, out.requestSeconds).ptr != end || out.requestSeconds < 1 ||
                out.requestSeconds > 3600) {
                error = "--request-seconds takes 1 to 3600";
                return false;
            }
        } else if (arg == "--quiet") {
            out.quiet = true;
        } else if (arg == "hide" || arg == "show") {
            // Two more arguments must follow, and the first must be one of the two kinds; checking
            // the count first keeps argv[i + 1] within the array.
            if (i + 2 >= argc || (std::string_view(argv[i + 1]) != "game" && std::string_view(argv[i + 1]) != "name")) {
                error = std::string(arg) + " takes 'game GAMEKEY' or 'name NAME'";
                return false;
            }
            out.command = Options::Command::Hide;
            // Both words are one command: show is the same request with `hidden` false.
            out.hide.hidden = arg == "hide";
            out.hide.what = std::string_view(argv[i + 1]) == "game" ? HideRequest::What::Game : HideRequest::What::Name;
            out.hide.value = argv[i + 2];
            // Skips the kind and its value; the loop's own step then goes past them. Further
            // options may follow.
            i += 2;
        } else if (arg == "migrate") {
            out.command = Options::Command::Migrate;
        } else {
            error = "unknown option '" + std::string(arg) + "' (see --help)";
            return false;
        }
    }
    // Checked after the loop, so --db may stand before or after the command.
    if (out.db.empty()) {
        error = "--db FILE|URL is needed (see --help)";
        return false;
    }
    // Likewise independent of order: --listen together with hide, show or migrate is refused
    // rather than silently ignored.
    if (out.command != Options::Command::Serve && listenGiven) {
        error = "--listen goes with serving only";
        return false;
    }
    return true;
}

}  // namespace server
