// Fuzz harness: one request to the score server's handler, as anyone on the network may send it. The first byte
// chooses its shape: a submit's raw body, a submit whose code is the rest (the verifier behind the JSON), or the
// target of a GET (a board's date, rule set and query). Every answer must be a status the API documents, and every
// refusal a JSON reason; no input may reach a 500.
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/harness.h"
#include "server/api.h"

namespace {

struct Server {
    Server() {
        dir = std::filesystem::temp_directory_path() / ("quorble-fuzz-server-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        store = server::openStore((dir / "scores.db").string());
        clock.fix("2024-01-01");
        server::ApiOptions options;
        options.submitsPerMinute = 0;
        api = std::make_unique<server::Api>(*store, clock, metrics, options);
    }
    ~Server() {
        api.reset();
        store.reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::filesystem::path dir;
    std::unique_ptr<server::Store> store;
    server::Clock clock;
    server::Metrics metrics;
    std::unique_ptr<server::Api> api;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Server s;
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    server::Request r;
    r.peer = "127.0.0.1";
    switch (data[0] % 3) {
    case 0:
        r.method = "POST";
        r.target = "/api/v1/scores";
        r.body = rest;
        break;
    case 1:
        r.method = "POST";
        r.target = "/api/v1/scores";
        r.body = nlohmann::json{{"code", rest}, {"name", "Fuzz"}, {"key", "fuzzfuzzfuzzfuzzfuzzfuzz"}}.dump(
            -1, ' ', false, nlohmann::json::error_handler_t::replace);
        break;
    default:
        r.method = "GET";
        r.target = "/api/v1/boards/" + rest;
        break;
    }
    const server::Response answer = s.api->handle(r);
    if (answer.status < 200 || answer.status >= 500) __builtin_trap();
    if (answer.status >= 400) {
        const nlohmann::json reason = nlohmann::json::parse(answer.body, nullptr, false);
        if (reason.is_discarded() || !reason.contains("error") || !reason["error"].is_string()) __builtin_trap();
    }
    return 0;
}
