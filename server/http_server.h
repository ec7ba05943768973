// HTTP/1.1 over Boost.Beast: a few threads carry every connection asynchronously; the handler (api.h) answers on
// them what waits for nothing or only for PostgreSQL's boards' versions, and on the worker pool the rest. Bounds:
// headers 16 KiB, bodies MaxBodyBytes (refused from their Content-Length before they are read), 15 s to send a whole
// request, connections at most `mostConnections`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/api.h"
#include "server/http.h"
#include "server/metrics.h"
#include "server/store/store.h"

namespace server {

struct HttpOptions {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8080;
    std::size_t ioThreads = 1;
    std::size_t workers = 4;
    std::size_t mostWaiting = 4096;
    std::size_t mostConnections = 10000;
    int requestSeconds = 15;
    bool logRequests = true;
};

class HttpServer {
public:
    // Binds at once; throws std::runtime_error with a message when it cannot. The store lends a reader of boards'
    // versions on the server's threads when it has one.
    HttpServer(const HttpOptions& options, Api& api, Store& store, Metrics& metrics);
    ~HttpServer();
    // "http://HOST:PORT/" as bound (the port chosen by the system when 0 was asked for).
    std::string address() const;
    // Serves until SIGINT or SIGTERM (or stop()), then lets the workers finish.
    void run();
    void stop();

    struct State;  // of http_server.cpp

private:
    std::unique_ptr<State> state_;
};

}  // namespace server
