// The token buckets: each address holds up to `burst` submits, refilled at `perMinute`.
#include "server/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace server {

RateLimiter::RateLimiter(double perMinute, double burst, std::size_t mostAddresses)
    : perMinute_(perMinute), burst_(std::max(1.0, burst)), most_(mostAddresses) {}

bool RateLimiter::allow(const std::string& address, Clock::time_point now, std::int32_t& retryAfter) {
    if (perMinute_ <= 0) return true;
    const double perSecond = perMinute_ / 60.0;
    std::lock_guard lock(mutex_);
    auto it = buckets_.find(address);
    if (it == buckets_.end()) {
        if (buckets_.size() >= most_) {
            // Too many addresses at once: those whose buckets are full again lose nothing by being forgotten.
            std::erase_if(buckets_, [&](const auto& entry) {
                const double seconds = std::chrono::duration<double>(now - entry.second.at).count();
                return entry.second.tokens + seconds * perSecond >= burst_;
            });
            if (buckets_.size() >= most_) {
                retryAfter = 60;
                return false;
            }
        }
        it = buckets_.emplace(address, Bucket{burst_, now}).first;
    }
    Bucket& b = it->second;
    const double seconds = std::chrono::duration<double>(now - b.at).count();
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, seconds) * perSecond);
    b.at = now;
    if (b.tokens >= 1.0) {
        b.tokens -= 1.0;
        return true;
    }
    retryAfter = static_cast<std::int32_t>(std::ceil((1.0 - b.tokens) / perSecond));
    return false;
}

}  // namespace server
