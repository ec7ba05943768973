// Board pages as last rendered, each under the board's version it was read at. A page is served from here only
// while the store reports the same version, so it is never older than the board.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class BoardCache {
public:
    // The board's version as the store reports it at some moment after the call began. Concurrent callers for one
    // board share one read of the store: each waits for a read that began after it did (so none is told a version
    // older than the board it asked about), and one read answers all that waited for it.
    std::int64_t freshVersion(std::uint32_t date, bool extreme, const std::function<std::int64_t()>& read);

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

    // The reads of one board's version: how many began and ended, whether one is under way, what the last said.
    struct Gate {
        std::uint64_t begun = 0;
        std::uint64_t ended = 0;
        bool reading = false;
        std::int64_t version = 0;
    };
    std::mutex gateMutex_;
    std::condition_variable gateDone_;
    std::unordered_map<std::uint64_t, Gate> gates_;
};

}  // namespace server
