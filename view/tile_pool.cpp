// The tile pool: workers that wait on a generation count and take task
// numbers under one lock.
#include "view/tile_pool.h"

#include <sched.h>

#include <algorithm>
#include <system_error>

int32_t TilePool::available_cores() {
#ifdef __EMSCRIPTEN__
    // The web build's WebAssembly runs on the page's one thread.
    return 1;
#endif
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return int32_t(std::max(1u, std::thread::hardware_concurrency()));
}

TilePool::TilePool(int32_t threads) {
    const int32_t n = threads > 0 ? threads : available_cores();
    // A thread that cannot be started (no memory for its stack under a small
    // address-space limit, a process limit) leaves the work to those that were.
    try {
        for (int32_t i = 1; i < n; ++i) workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
    }
}

TilePool::~TilePool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    start_.notify_all();
    for (std::thread& t : workers_) t.join();
}

void TilePool::take_tasks() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (next_ < count_) {
        const int32_t task = next_++;
        lock.unlock();
        (*task_)(task);
        lock.lock();
        ++finished_;
    }
    if (finished_ == count_) done_.notify_all();
}

void TilePool::work() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            ++busy_;
        }
        take_tasks();
        std::lock_guard<std::mutex> lock(mutex_);
        if (--busy_ == 0) done_.notify_all();
    }
}

void TilePool::run(int32_t count, const std::function<void(int32_t)>& task) {
    if (count <= 0) return;
    if (workers_.empty()) {
        for (int32_t i = 0; i < count; ++i) task(i);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = finished_ = 0;
        ++generation_;
    }
    start_.notify_all();
    take_tasks();
    // Every task finished, and every worker out of this generation before the
    // task it holds a pointer to goes away.
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return finished_ == count_ && busy_ == 0; });
    task_ = nullptr;
    count_ = 0;
}
