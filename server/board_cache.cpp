// The board pages' cache.
#include "server/board_cache.h"

namespace server {

std::size_t BoardCache::Hash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::uint64_t>()(std::uint64_t(k.date) << 1 | (k.extreme ? 1 : 0));
    h ^= std::hash<std::int64_t>()(k.offset) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::int64_t>()(k.limit) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
}

std::int64_t BoardCache::freshVersion(std::uint32_t date, bool extreme, const std::function<std::int64_t()>& read) {
    std::unique_lock lock(gateMutex_);
    Gate& gate = gates_[std::uint64_t(date) << 1 | (extreme ? 1 : 0)];
    // A read that begins from now on is fresh enough; one under way began too early.
    const std::uint64_t needed = gate.begun + 1;
    while (gate.ended < needed) {
        if (gate.reading) {
            gateDone_.wait(lock);
            continue;
        }
        gate.reading = true;
        const std::uint64_t number = ++gate.begun;
        lock.unlock();
        std::int64_t version = 0;
        try {
            version = read();
        } catch (...) {
            lock.lock();
            gate.reading = false;  // the next waiter reads again, and fails or not on its own
            gateDone_.notify_all();
            throw;
        }
        lock.lock();
        gate.reading = false;
        gate.ended = number;
        gate.version = version;
        gateDone_.notify_all();
    }
    return gate.version;
}

std::shared_ptr<const std::string> BoardCache::find(const Key& key, std::int64_t version) const {
    std::lock_guard lock(mutex_);
    const auto it = pages_.find(key);
    if (it == pages_.end() || it->second.version != version) return nullptr;
    return it->second.body;
}

void BoardCache::keep(const Key& key, std::int64_t version, std::shared_ptr<const std::string> body) {
    std::lock_guard lock(mutex_);
    // Pages asked for with every offset there is would fill memory: past a bound the cache starts again.
    if (pages_.size() >= Most && pages_.find(key) == pages_.end()) pages_.clear();
    pages_[key] = Kept{version, std::move(body)};
}

}  // namespace server
