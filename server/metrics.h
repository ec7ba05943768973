// The server's counters, read by Prometheus from /metrics (its text format, version 0.0.4).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace server {

// Each request counts under the route it took.
enum class Route : std::uint8_t { Submit, Board, Info, Health, Metrics, Site, Other, Count_ };
const char* routeName(Route route);

class Metrics {
public:
    void request(Route route, int status, double seconds);
    void accepted(bool extreme, bool added);
    void refused(const std::string& reason);
    void storeError(const char* kind);
    std::string text() const;

private:
    static constexpr std::array<double, 12> Buckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                       0.05,   0.1,   0.25,   0.5,   1.0,  2.5};
    static constexpr std::array<int, 16> Statuses = {200, 201, 206, 304, 400, 403, 404, 405,
                                                     409, 413, 422, 429, 431, 500, 503, 0};
    struct RouteCounters {
        std::array<std::atomic<std::uint64_t>, Statuses.size()> byStatus{};
        std::array<std::atomic<std::uint64_t>, Buckets.size() + 1> latency{};  // the last is +Inf
        std::atomic<std::uint64_t> microseconds{0};
    };
    std::array<RouteCounters, std::size_t(Route::Count_)> routes_{};
    std::array<std::atomic<std::uint64_t>, 4> accepted_{};  // classic added, classic again, extreme added, again
    mutable std::mutex mutex_;
    std::map<std::string, std::uint64_t> refused_;
    std::map<std::string, std::uint64_t> storeErrors_;
};

}  // namespace server
