// quorble-server: the daily boards' score server (see server/README.md).
#include <csignal>
#include <cstdio>
#include <exception>
#include <thread>

#include "server/api.h"
#include "server/http_server.h"
#include "server/options.h"

// Reads the options, opens the store, and then either carries out one command on it or builds the
// Api and the HttpServer over it and serves until run() returns. It ends with 2 for a command line
// it cannot use, 1 for a failure or for something to hide or show that does not exist, and 0
// otherwise. The server refers to the api, the metrics and the store, so it is declared after them
// and destroyed before them.
int main(int argc, char** argv) {
    using namespace server;
    Options options;
    std::string error;
    if (!parseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quorble-server: %s\n", error.c_str());
        return 2;
    }
    if (options.command == Options::Command::Help) {
        std::fputs(usage(), stdout);
        return 0;
    }
    if (options.command == Options::Command::Version) {
        std::printf("quorble-server %s\n", QUORBLE_SERVER_VERSION);
        return 0;
    }
    // A log reader that went away must not end the server: a write to it fails instead.
    std::signal(SIGPIPE, SIG_IGN);
    Clock clock;
    if (!options.today.empty() && !clock.fix(options.today)) {
        std::fprintf(stderr, "quorble-server: --today takes YYYY-MM-DD or YYYY-MM-DDTHH:MM\n");
        return 2;
    }
    try {
        const std::unique_ptr<Store> store = openStore(options.db);
        // Opening the store is all this command does; a failure there ends in the handlers below.
        if (options.command == Options::Command::Migrate) {
            std::printf("quorble-server: the schema of %s is up to date\n", store->describe().c_str());
            return 0;
        }
        if (options.command == Options::Command::Hide) {
            if (!store->hide(options.hide)) {
                std::fprintf(stderr, "quorble-server: there is no such %s\n",
                             options.hide.what == HideRequest::What::Game ? "game" : "name");
                return 1;
            }
            std::printf("quorble-server: %s %s\n", options.hide.hidden ? "hidden:" : "shown again:",
                        options.hide.value.c_str());
            return 0;
        }
        Metrics metrics;
        ApiOptions apiOptions;
        apiOptions.submitsPerMinute = options.submitsPerMinute;
        // With 6 a minute the burst is 12; 0 stays 0.
        apiOptions.submitBurst = 2 * options.submitsPerMinute;
        apiOptions.trustedProxies = options.trustedProxies;
        apiOptions.site = options.site;
        Api api(*store, clock, metrics, apiOptions);
        HttpOptions http;
        http.host = options.host;
        http.port = options.port;
        // hardware_concurrency() may return 0 when the number is not known, and at least one
        // thread is needed.
        http.ioThreads = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
        // 8 I/O threads get 32 workers.
        http.workers = 4 * http.ioThreads;
        http.logRequests = !options.quiet;
        http.requestSeconds = options.requestSeconds;
        // Binds already, so a port in use is reported below before anything claims to be serving.
        HttpServer server(http, api, *store, metrics);
        std::printf("quorble-server: serving %s (%s%s%s)\n", server.address().c_str(), store->describe().c_str(),
                    options.site.empty() ? "" : "; site ", options.site.c_str());
        // The log lines go out through write(), past stdio's buffer; without the flush this line
        // could appear after them when stdout is a pipe or a file.
        std::fflush(stdout);
        server.run();
        std::printf("quorble-server: stopped\n");
        return 0;
    } catch (const StoreError& e) {
        std::fprintf(stderr, "quorble-server: %s\n", e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorble-server: %s\n", e.what());
    }
    return 1;
}
