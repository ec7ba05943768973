// The worker threads: each takes the oldest job; the pool's end lets them finish what was queued.
#include "server/worker_pool.h"

namespace server {

// Passes jobs from posting threads to a fixed set of workers through one queue; a single mutex
// guards the queue and the stop flag, and a job runs outside it.
WorkerPool::WorkerPool(std::size_t threads, std::size_t mostWaiting) : most_(mostWaiting) {
    for (std::size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { loop(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
}

bool WorkerPool::tryPost(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (jobs_.size() >= most_ || stopping_) return false;
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
}

void WorkerPool::loop() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || !jobs_.empty(); });
            // The wait ends with an empty queue only when stopping, so jobs queued before the stop
            // still run while the destructor waits in join.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace server
