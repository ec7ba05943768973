// The score server's handler: the JSON API (/api/v1/...), health, metrics and the site, over one Store. It keeps
// nothing between requests but a cache of board pages, which the boards' versions in the store keep correct
// however many processes share it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "replay/verify.h"
#include "server/board_cache.h"
#include "server/clock.h"
#include "server/http.h"
#include "server/metrics.h"
#include "server/rate_limit.h"
#include "server/static_site.h"
#include "server/store/store.h"

namespace server {

struct ApiOptions {
    double submitsPerMinute = 6;   // per address; 0 takes every submit
    double submitBurst = 12;
    std::vector<std::string> trustedProxies;  // addresses whose X-Forwarded-For names the client
    // A game dated yesterday is still taken this long into today (a game begun before midnight).
    std::int32_t yesterdayGraceSeconds = 4 * 3600;
    std::string site;  // the folder of the browser version, or empty
};

// What the transport lends a request that may wait: its workers, and a reader of the boards' versions that waits
// on its I/O threads instead.
struct Lent {
    Blocking onWorker;
    VersionReader* versions = nullptr;  // null: the version is read on a worker, with the page
};

using Verifier = std::function<replay::Verdict(std::string_view code, std::uint32_t today)>;
// The project's strict verifier (replay/verify.h), which every code the server keeps has passed.
inline replay::Verdict strictVerifier(std::string_view code, std::uint32_t today) {
    return replay::verifyCode(code, today);
}

class Api {
public:
    Api(Store& store, const Clock& clock, Metrics& metrics, ApiOptions options, Verifier verify = strictVerifier);
    // Any request at all: never throws, and a 5xx says nothing of the inside.
    Response handle(const Request& request);
    // Whether `request` is answered in microseconds without waiting on anything (a board read from a local store,
    // the info, the metrics): the transport may answer it on the connection's thread instead of a worker's.
    bool quick(const Request& request) const;
    // Answers a request that quick() does not take through `answer`, called once from any thread; `request` lives
    // until then. A board's page (without `around`) is answered when `lent.versions` has read the board's version,
    // from the cache on that thread, or when the cache lacks the page, on a worker that reads it; anything else is
    // handle() on a worker. 503 busy when no worker takes it.
    void answerLater(const Request& request, const Lent& lent, std::function<void(Response)> answer);
    // The address a request counts under: the peer, or when the peer is a trusted proxy, the last address its
    // X-Forwarded-For names that is not a trusted proxy itself.
    std::string clientAddress(const Request& request) const;

private:
    // A board's page as a request asks for it.
    struct BoardAsk {
        BoardCache::Key key;
        std::optional<std::string> around;  // the page with this name's entry in the middle
    };

    Response route(const Request& request);
    Response submit(const Request& request);
    // The page asked for, or the refusal of a request that asks for none there is.
    std::variant<BoardAsk, Response> boardAsk(std::string_view date, std::string_view mode,
                                              std::string_view query) const;
    Response board(BoardAsk ask);
    // The page under the board's version `version`, read before it: the cache's, or else the store's (blocking).
    Response boardPage(const BoardCache::Key& key, std::int64_t version);
    Response info() const;
    Response health();
    Response storeFailure(const StoreError& error, Route route);

    Store& store_;
    const Clock& clock_;
    Metrics& metrics_;
    ApiOptions options_;
    Verifier verify_;
    RateLimiter limiter_;
    BoardCache cache_;
    std::optional<StaticSite> site_;
};

}  // namespace server
