// Submits per address: a token bucket for each, kept in this process's memory (a restart forgets it; each of
// several processes counts on its own).
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    // `perMinute` submits a minute after a burst of `burst`; 0 takes every submit.
    RateLimiter(double perMinute, double burst, std::size_t mostAddresses = 100000);
    // True when a submit from `address` may go on now; else false, with the seconds until one may.
    bool allow(const std::string& address, Clock::time_point now, std::int32_t& retryAfter);
    double perMinute() const { return perMinute_; }

private:
    struct Bucket {
        double tokens;
        Clock::time_point at;
    };
    double perMinute_;
    double burst_;
    std::size_t most_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace server
