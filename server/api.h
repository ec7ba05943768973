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
    // The address a request counts under: the peer, or when the peer is a trusted proxy, the last address its
    // X-Forwarded-For names that is not a trusted proxy itself.
    std::string clientAddress(const Request& request) const;

private:
    Response route(const Request& request);
    Response submit(const Request& request);
    Response board(const Request& request, std::string_view date, std::string_view mode, std::string_view query);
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
