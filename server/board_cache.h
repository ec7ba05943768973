// Board pages as last rendered, each under the board's version it was read at. A page is served from here only
// while the store reports the same version, so it is never older than the board.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class BoardCache {
public:
    struct Key {
        std::uint32_t date;
        bool extreme;
        std::int64_t offset;
        std::int64_t limit;
        bool operator==(const Key&) const = default;
    };
    std::shared_ptr<const std::string> find(const Key& key, std::int64_t version) const;
    // `version` must have been read before the page was: the page is then at least as new as it says.
    void keep(const Key& key, std::int64_t version, std::shared_ptr<const std::string> body);

private:
    struct Hash {
        std::size_t operator()(const Key& k) const;
    };
    struct Kept {
        std::int64_t version;
        std::shared_ptr<const std::string> body;
    };
    static constexpr std::size_t Most = 4096;
    mutable std::mutex mutex_;
    std::unordered_map<Key, Kept, Hash> pages_;
};

}  // namespace server
