// The board pages' cache.
#include "server/board_cache.h"

namespace server {

std::size_t BoardCache::Hash::operator()(const Key& k) const {
    std::size_t h = std::hash<std::uint64_t>()(std::uint64_t(k.date) << 1 | (k.extreme ? 1 : 0));
    h ^= std::hash<std::int64_t>()(k.offset) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    h ^= std::hash<std::int64_t>()(k.limit) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h;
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
