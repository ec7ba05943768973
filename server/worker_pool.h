// Threads for the blocking part of each request (the verifier, the database), with a bounded queue: a server
// with more work waiting than it can do soon says so (503) instead of piling it up.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace server {

class WorkerPool {
public:
    WorkerPool(std::size_t threads, std::size_t mostWaiting);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // False, and `job` dropped, when the queue is full.
    bool tryPost(std::function<void()> job);

private:
    void loop();

    std::size_t most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace server
