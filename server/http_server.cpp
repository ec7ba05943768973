// The HTTP transport: an acceptor and one coroutine per connection on a few I/O threads, the handler there or on
// the worker pool, one log line per request.
#include "server/http_server.h"

#include <unistd.h>

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "server/clock.h"
#include "server/worker_pool.h"

namespace server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// Serves HTTP/1.1 with coroutines: acceptLoop() takes connections and spawns a session() for each,
// which reads a request, refuses it or asks the Api for an answer, and passes that to
// writeAnswer(). What the Api calls quick is answered on the I/O thread; the rest goes through
// answerLater(), which resumes the session on its own strand. All of them share State, whose
// members are destroyed in reverse order, so the I/O context outlives everything built on it. The
// constructor binds, run() then serves, and stop() ends run().
struct HttpServer::State {
    HttpOptions options;
    Api& api;
    Metrics& metrics;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    asio::signal_set signals{io, SIGINT, SIGTERM};
    WorkerPool workers;
    // Before the workers and the I/O context go: its jobs and its socket are theirs.
    std::shared_ptr<VersionReader> versions;
    Lent lent;
    // Raised by acceptLoop() and lowered when a session ends, which may happen on another I/O
    // thread, hence atomic.
    std::atomic<std::size_t> connections{0};

    // The lambdas keep `this`, so a State must stay where it was built; HttpServer holds it by
    // pointer. Members are initialized in the order of their declaration, which gives
    // versionReader() a running context and pool to refer to. The thread count is only a hint to
    // the context here: the threads start in run().
    State(const HttpOptions& o, Api& a, Store& store, Metrics& m)
        : options(o),
          api(a),
          metrics(m),
          io(int(o.ioThreads)),
          workers(o.workers, o.mostWaiting),
          versions(store.versionReader(io, [this](std::function<void()> job) {
              return workers.tryPost(std::move(job));
          })) {
        lent.onWorker = [this](std::function<void()> job) { return workers.tryPost(std::move(job)); };
        lent.versions = versions.get();
    }
};

namespace {

using Clock = std::chrono::steady_clock;

// Neither string is escaped, so both must be free of quotes, backslashes and control characters;
// the callers pass literals.
Response plainError(int status, const char* refusal, const char* text) {
    Response r;
    r.status = status;
    r.contentType = "application/json; charset=utf-8";
    r.body = std::string("{\"error\":\"") + text + "\",\"refusal\":\"" + refusal + "\"}\n";
    return r;
}

// Hands the request to the handler's answerLater() and resumes the connection's coroutine on its own executor with
// the answer, from whichever thread gives it.
template <class Token>
auto answerLater(HttpServer::State& s, const Request& request, Token&& token) {
    // `request` is captured by reference: it lives in the frame of the session, which stays
    // suspended until the answer arrives.
    return asio::async_initiate<Token, void(Response)>(
        [&s, &request](auto handler) {
            // Read before the handler is moved away on the next line.
            auto executor = asio::get_associated_executor(handler);
            // The handler can only be moved; behind a shared_ptr the callback that carries it can
            // be copied.
            auto shared = std::make_shared<decltype(handler)>(std::move(handler));
            s.api.answerLater(request, s.lent, [shared, executor](Response answer) {
                // Posted rather than called, since the answer may come on a worker's thread and
                // the session must go on only on its strand. The callback may run once at most:
                // the handler is used up by its first call.
                asio::post(executor, [shared, answer = std::move(answer)]() mutable { (*shared)(std::move(answer)); });
            });
        },
        token);
}

// Control characters and quotes of a request line, as \xNN, so that every request is exactly one line of the log.
std::string printable(std::string_view text, std::size_t most = 300) {
    std::string out;
    for (const char c : text.substr(0, most)) {
        // As a plain char a byte from 0x80 up may be negative, and would be printed sign-extended.
        // Unsigned, the byte 0xE9 becomes the four characters \xe9.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", u);
            out += escaped;
        } else {
            out += c;
        }
    }
    // The limit counts bytes before escaping: 300 control bytes become 1200 characters, and the
    // dots come only when something was cut.
    if (text.size() > most) out += "...";
    return out;
}

void logLine(const std::string& peer, const std::string& method, const std::string& target, int status,
             std::uint64_t bytes, double seconds) {
    // Holds the end of the line with its newline: status 200, 512 bytes and 0.25 s give 200 512
    // 250.000ms after the closing quote.
    char tail[96];
    std::snprintf(tail, sizeof tail, "\" %d %llu %.3fms\n", status, static_cast<unsigned long long>(bytes),
                  seconds * 1000);
    // server::Clock is spelled out because plain Clock means the steady clock here. Only the
    // method and the target are the client's own text, so only they go through printable().
    const std::string line = isoTime(server::Clock::nowMs()) + ' ' + peer + " \"" + printable(method, 16) + ' ' +
                             printable(target) + tail;
    // One write per line: lines of several threads never interleave.
    const ssize_t written = ::write(STDOUT_FILENO, line.data(), line.size());
    (void)written;
}

template <class Body>
void setHeaders(http::response<Body>& res, const Response& r) {
    if (!r.contentType.empty()) res.set(http::field::content_type, r.contentType);
    res.set(http::field::server, "quorble-server");
    // set() replaces a field of the same name, so a header of the handler wins over the two above,
    // and of a name given twice the last one stays.
    for (const auto& [name, value] : r.headers) res.set(name, value);
}

// Writes the answer; the body's size in bytes, or nothing when the connection failed.
asio::awaitable<std::optional<std::uint64_t>> writeAnswer(beast::tcp_stream& stream, const Response& r,
                                                          unsigned version, bool keepAlive, bool head) {
    beast::error_code ec;
    const auto status = static_cast<http::status>(r.status);
    // A file is opened only when its bytes are to be sent; a HEAD request takes its length from
    // `fileSize` further down.
    if (!r.file.empty() && !head && r.status == 200) {
        http::file_body::value_type file;
        file.open(r.file.c_str(), beast::file_mode::scan, ec);
        if (!ec) {
            http::response<http::file_body> res{status, version};
            setHeaders(res, r);
            res.body() = std::move(file);
            res.keep_alive(keepAlive);
            // Sets Content-Length from the size of the opened file.
            res.prepare_payload();
            const std::uint64_t size = res.body().size();
            co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) co_return std::nullopt;
            co_return size;
        }
        // The file could not be opened. The recursion ends after one step, because plainError()
        // names no file.
        const Response missing = plainError(404, "not-found", "not found");
        co_return co_await writeAnswer(stream, missing, version, keepAlive, head);
    }
    // These answers have no body by the rules of HTTP; bytes sent after the headers would be taken
    // for the start of the next answer.
    if (head || r.status == 304 || r.status == 204) {
        http::response<http::empty_body> res{status, version};
        setHeaders(res, r);
        res.keep_alive(keepAlive);
        const std::size_t size = r.sharedBody ? r.sharedBody->size() : r.body.size();
        // HEAD tells the length GET would send: for a file of 5000 bytes Content-Length is 5000
        // while nothing follows.
        if (r.status != 304 && r.status != 204) res.content_length(r.file.empty() ? size : r.fileSize);
        co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return std::nullopt;
        co_return 0;
    }
    // The body is sent from where it is kept, never copied: a board page is shared by every request for it.
    const std::string& body = r.sharedBody ? *r.sharedBody : r.body;
    http::response<http::span_body<const char>> res{status, version};
    setHeaders(res, r);
    // The span only points at the bytes. The caller keeps `r` until the write is done, and with it
    // its share of `sharedBody`, even if the page is dropped elsewhere meanwhile.
    res.body() = http::span_body<const char>::value_type(body.data(), body.size());
    res.keep_alive(keepAlive);
    res.prepare_payload();
    co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::nullopt;
    co_return body.size();
}

asio::awaitable<void> session(tcp::socket socket, HttpServer::State& s) {
    beast::error_code ec;
    // Turns off Nagle's algorithm, so a small answer is not held back to be joined with later
    // data.
    socket.set_option(tcp::no_delay(true), ec);
    // Fails when the client is already gone; the log then shows ? as the peer.
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    const std::string peer = ec ? std::string("?") : remote.address().to_string();
    beast::tcp_stream stream(std::move(socket));
    // Outlives the loop's rounds: a read may already take in the beginning of the next request,
    // which the next round must find here.
    beast::flat_buffer buffer;
    for (bool open = true; open;) {
        // A parser reads one message only, so each request gets a new one.
        http::request_parser<http::string_body> parser;
        parser.header_limit(16 * 1024);
        parser.body_limit(MaxBodyBytes);
        // The whole request, from its first byte (or the wait for it on a kept-alive connection) to its last.
        stream.expires_after(std::chrono::seconds(s.options.requestSeconds));
        co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
        // Taken after the headers, so the idle wait on a kept-alive connection does not count; the
        // body, the handler and the writing do.
        const Clock::time_point start = Clock::now();
        std::optional<Response> refused;
        if (!ec) {
            const auto& head = parser.get();
            if (parser.content_length() && *parser.content_length() > MaxBodyBytes) {
                refused = plainError(413, "too-large", "the body is larger than 64 KiB");
            } else if (beast::iequals(head[http::field::expect], "100-continue")) {
                // Such a client holds its body back until it gets this interim answer.
                http::response<http::empty_body> goOn{http::status::continue_, head.version()};
                co_await http::async_write(stream, goOn, asio::redirect_error(asio::use_awaitable, ec));
            }
            if (!refused && !ec) {
                co_await http::async_read(stream, buffer, parser, asio::redirect_error(asio::use_awaitable, ec));
            }
        }
        // A chunked body announces no length, so its excess shows up only while it is read.
        if (ec == http::error::body_limit) {
            refused = plainError(413, "too-large", "the body is larger than 64 KiB");
        } else if (ec == http::error::header_limit) {
            refused = plainError(431, "too-large", "the request's headers are too large");
        } else if (ec && ec != http::error::end_of_stream && ec != beast::error::timeout &&
                   ec != asio::error::connection_reset && ec != asio::error::eof &&
                   ec != http::error::partial_message) {
            // What is left after the exclusions above is mostly text that does not parse as HTTP;
            // the connection still stands, so it can be answered.
            refused = plainError(400, "bad-request", "this is not an HTTP request the server reads");
        } else if (ec) {
            break;  // closed, cut off or too slow: nobody to answer
        }

        Request request;
        request.peer = peer;
        // These values stand for a refused request: it is answered as HTTP/1.1, with a body, and
        // the connection is closed.
        unsigned version = 11;
        bool keepAlive = false;
        bool head = false;
        Response answer;
        if (refused) {
            answer = std::move(*refused);
            answer.route = Route::Other;
            // Taken from the parser for the log line; either may be empty when the request line
            // was not read.
            request.method = std::string(parser.get().method_string());
            request.target = std::string(parser.get().target());
        } else {
            // Moves the message out, so the parser is not to be used after this.
            http::request<http::string_body> req = parser.release();
            version = req.version();
            keepAlive = req.keep_alive();
            head = req.method() == http::verb::head;
            request.method = std::string(req.method_string());
            request.target = std::string(req.target());
            // Copied into strings because `req` ends with this block, while `request` is still
            // needed for the log.
            request.forwardedFor = std::string(req["X-Forwarded-For"]);
            request.acceptEncoding = std::string(req[http::field::accept_encoding]);
            request.ifModifiedSince = std::string(req[http::field::if_modified_since]);
            request.body = std::move(req.body());
            try {
                // handle() runs right here and holds up the other connections of this I/O thread
                // for as long as it takes.
                if (s.api.quick(request)) {
                    answer = s.api.handle(request);
                } else {
                    // The thread serves other connections while this one is suspended. The
                    // stream's deadline bears on reads and writes only, not on this wait.
                    answer = co_await answerLater(s, request, asio::use_awaitable);
                }
            } catch (const std::exception& e) {
                std::fprintf(stderr, "quorble-server: internal error: %s\n", e.what());
                // Only stored here and written below, since a coroutine cannot co_await inside a
                // catch block.
                answer = plainError(500, "internal", "internal error");
            }
        }
        // After a refusal part of the request may still be unread, and would be taken for the next
        // one if the connection stayed open.
        open = keepAlive && !refused;
        // A slow reader gets as long to take the answer as a slow sender had to send.
        stream.expires_after(std::chrono::seconds(s.options.requestSeconds));
        const std::optional<std::uint64_t> sent = co_await writeAnswer(stream, answer, version, open, head);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // Counted even when the writing failed; the log shows such an answer with 0 bytes.
        s.metrics.request(answer.route, answer.status, seconds);
        if (s.options.logRequests) {
            logLine(peer, request.method, request.target, answer.status, sent.value_or(0), seconds);
        }
        if (!sent) break;
    }
    // Tells the client that nothing more comes; an error no longer matters, as the socket closes
    // with the stream.
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

asio::awaitable<void> acceptLoop(HttpServer::State& s) {
    for (;;) {
        beast::error_code ec;
        // Each connection gets its own strand, so its steps never run at the same time on two I/O
        // threads and session() needs no locks.
        tcp::socket socket = co_await s.acceptor.async_accept(asio::make_strand(s.io),
                                                              asio::redirect_error(asio::use_awaitable, ec));
        // stop() closes the acceptor, which ends the loop here.
        if (ec == asio::error::operation_aborted || !s.acceptor.is_open()) co_return;
        if (ec) {
            // Out of descriptors, most likely: wait a little instead of spinning.
            asio::steady_timer pause(s.io, std::chrono::milliseconds(50));
            co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            continue;
        }
        // Only this coroutine raises the count, so nothing can slip in between the check and the
        // increment. At the limit the connection is closed without an answer.
        if (s.connections.load() >= s.options.mostConnections) {
            socket.close(ec);
            continue;
        }
        ++s.connections;
        // Taken first, because the call below also moves the socket and the order in which
        // arguments are evaluated is not fixed.
        const auto executor = socket.get_executor();
        // The last argument runs when the session ends, by returning or by an exception, so the
        // place is given back either way.
        asio::co_spawn(executor, session(std::move(socket), s), [&s](std::exception_ptr) { --s.connections; });
    }
}

}  // namespace

HttpServer::HttpServer(const HttpOptions& options, Api& api, Store& store, Metrics& metrics)
    : state_(std::make_unique<State>(options, api, store, metrics)) {
    beast::error_code ec;
    const asio::ip::address address = asio::ip::make_address(options.host, ec);
    if (ec) throw std::runtime_error("'" + options.host + "' is not an IP address");
    const tcp::endpoint endpoint(address, options.port);
    tcp::acceptor& a = state_->acceptor;
    a.open(endpoint.protocol(), ec);
    // Lets a restarted server bind while old connections of the port are still in TIME_WAIT. Each
    // step runs only if those before it succeeded, so `ec` keeps the first error for the message.
    if (!ec) a.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) a.bind(endpoint, ec);
    if (!ec) a.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) throw std::runtime_error("cannot listen on " + options.host + ":" + std::to_string(options.port) + ": " +
                                     ec.message());
}

// Defined here because the unique_ptr needs the complete State to delete it.
HttpServer::~HttpServer() = default;

std::string HttpServer::address() const {
    beast::error_code ec;
    // Asks the socket rather than the options, which may hold port 0.
    const tcp::endpoint e = state_->acceptor.local_endpoint(ec);
    const std::string host = e.address().is_v6() ? "[" + e.address().to_string() + "]" : e.address().to_string();
    return "http://" + host + ":" + std::to_string(e.port()) + "/";
}

void HttpServer::run() {
    State& s = *state_;
    // When stop() was called directly it cancels this wait, and the error then keeps it from being
    // called again.
    s.signals.async_wait([this](const beast::error_code& ec, int) {
        if (!ec) stop();
    });
    asio::co_spawn(s.io, acceptLoop(s), asio::detached);
    std::vector<std::thread> threads;
    // Counts from 1 because the calling thread serves too: with 4 I/O threads 3 are started here.
    for (std::size_t i = 1; i < s.options.ioThreads; ++i) threads.emplace_back([&s] { s.io.run(); });
    s.io.run();
    // The threads use State, so run() returns only when all of them have left it.
    for (std::thread& t : threads) t.join();
}

// Posted to the context, so the work is done on an I/O thread. io.stop() makes every io.run()
// return without waiting for open connections: their sessions are left where they are suspended.
void HttpServer::stop() {
    asio::post(state_->io, [this] {
        beast::error_code ec;
        state_->acceptor.close(ec);
        state_->signals.cancel(ec);
        state_->io.stop();
    });
}

}  // namespace server
