// Counting requests, scores and store failures, and writing them out for Prometheus.
#include "server/metrics.h"

#include <cstdio>

namespace server {

// Counts what the server does and prints the totals as Prometheus text. request() files each
// answer under its route, by status and by latency, the other counting methods take scores and
// store failures, and text() reads everything back. Counters of fixed number are atomics with
// relaxed order, since none of them guards other data; those keyed by text are in maps under one
// mutex. Counting goes on while text() reads, so its numbers may come from slightly different
// moments.
const char* routeName(Route route) {
    // In the order of Route, whose value is the index: a new route needs its name at the same
    // place. Count_ has none and must not be passed.
    static const char* const names[] = {"submit", "board", "info", "health", "metrics", "site", "other"};
    return names[std::size_t(route)];
}

void Metrics::request(Route route, int status, double seconds) {
    RouteCounters& r = routes_[std::size_t(route)];
    // The last slot takes every status that is not listed: 404 goes to slot 6, 502 to slot 15.
    std::size_t s = Statuses.size() - 1;
    for (std::size_t i = 0; i + 1 < Statuses.size(); ++i) {
        if (Statuses[i] == status) s = i;
    }
    r.byStatus[s].fetch_add(1, std::memory_order_relaxed);
    // A bucket includes its upper bound. 0.003 s passes 0.0005, 0.001 and 0.0025 and stops at
    // index 3 (0.005); 3 s passes all twelve and lands in the extra slot.
    std::size_t b = 0;
    while (b < Buckets.size() && seconds > Buckets[b]) ++b;
    r.latency[b].fetch_add(1, std::memory_order_relaxed);
    // Kept as whole microseconds so that the sum is an integer counter: 0.25 s adds 250000.
    r.microseconds.fetch_add(static_cast<std::uint64_t>(seconds * 1e6), std::memory_order_relaxed);
}

void Metrics::accepted(bool extreme, bool added) {
    // Two bits make the index: 2 for extreme, 1 for already there. text() takes it apart the same
    // way, so both must change together.
    accepted_[std::size_t((extreme ? 2 : 0) + (added ? 0 : 1))].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::refused(const std::string& reason) {
    std::lock_guard lock(mutex_);
    // A reason seen for the first time starts from 0.
    ++refused_[reason];
}

void Metrics::storeError(const char* kind) {
    std::lock_guard lock(mutex_);
    ++storeErrors_[kind];
}

std::string Metrics::text() const {
    std::string out;
    // Used again for each line that add() formats; a longer line would be cut, its newline
    // included.
    char line[256];
    const auto add = [&](const char* format, auto... args) {
        std::snprintf(line, sizeof line, format, args...);
        out += line;
    };
    out += "# HELP quorble_scores_accepted_total Scores taken: added to the store, or already there.\n"
           "# TYPE quorble_scores_accepted_total counter\n";
    for (int i = 0; i < 4; ++i) {
        add("quorble_scores_accepted_total{board=\"%s\",result=\"%s\"} %llu\n", i < 2 ? "classic" : "extreme",
            i % 2 == 0 ? "added" : "already_there", static_cast<unsigned long long>(accepted_[std::size_t(i)].load()));
    }
    {
        // Held for the two maps only; the atomics around this block need no lock.
        std::lock_guard lock(mutex_);
        out += "# HELP quorble_scores_refused_total Scores refused, by the reason the answer gives.\n"
               "# TYPE quorble_scores_refused_total counter\n";
        for (const auto& [reason, n] : refused_) {
            add("quorble_scores_refused_total{reason=\"%s\"} %llu\n", reason.c_str(),
                static_cast<unsigned long long>(n));
        }
        out += "# HELP quorble_store_errors_total Failures of the database, answered with 503.\n"
               "# TYPE quorble_store_errors_total counter\n";
        for (const auto& [kind, n] : storeErrors_) {
            add("quorble_store_errors_total{kind=\"%s\"} %llu\n", kind.c_str(), static_cast<unsigned long long>(n));
        }
    }
    out += "# HELP quorble_requests_total Requests answered, by route and status.\n"
           "# TYPE quorble_requests_total counter\n";
    for (std::size_t r = 0; r < routes_.size(); ++r) {
        for (std::size_t s = 0; s < Statuses.size(); ++s) {
            const std::uint64_t n = routes_[r].byStatus[s].load();
            // Leaves out what never happened, or there would be 7 times 16 lines, nearly all of
            // them 0.
            if (n == 0) continue;
            if (Statuses[s] != 0) {
                add("quorble_requests_total{route=\"%s\",status=\"%d\"} %llu\n", routeName(Route(r)), Statuses[s],
                    static_cast<unsigned long long>(n));
            } else {
                add("quorble_requests_total{route=\"%s\",status=\"other\"} %llu\n", routeName(Route(r)),
                    static_cast<unsigned long long>(n));
            }
        }
    }
    out += "# HELP quorble_request_seconds Time from a request read to its answer written, by route.\n"
           "# TYPE quorble_request_seconds histogram\n";
    for (std::size_t r = 0; r < routes_.size(); ++r) {
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b <= Buckets.size(); ++b) {
            // Each slot counts only its own range, while Prometheus expects every bucket to
            // include the smaller ones: slots 2, 1, 0 are printed as 2, 3, 3.
            cumulative += routes_[r].latency[b].load();
            if (b < Buckets.size()) {
                add("quorble_request_seconds_bucket{route=\"%s\",le=\"%g\"} %llu\n", routeName(Route(r)), Buckets[b],
                    static_cast<unsigned long long>(cumulative));
            } else {
                add("quorble_request_seconds_bucket{route=\"%s\",le=\"+Inf\"} %llu\n", routeName(Route(r)),
                    static_cast<unsigned long long>(cumulative));
            }
        }
        add("quorble_request_seconds_sum{route=\"%s\"} %.6f\n", routeName(Route(r)),
            double(routes_[r].microseconds.load()) / 1e6);
        // The same sum as the +Inf bucket, not read anew, so the two agree even while requests are
        // being counted.
        add("quorble_request_seconds_count{route=\"%s\"} %llu\n", routeName(Route(r)),
            static_cast<unsigned long long>(cumulative));
    }
    return out;
}

}  // namespace server
