// view/tile_pool.h: the worker threads that draw a picture's tiles.
//
// One pool per view, made once: its threads wait between pictures instead of
// being started for each. run() hands out task numbers 0 .. count - 1 to the
// workers and the calling thread until all are done; which thread takes which
// task varies, so tasks must not depend on each other.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TilePool {
public:
    // `threads` in all, the caller included; 0 for every core this process may
    // run on.
    explicit TilePool(int32_t threads);
    ~TilePool();
    TilePool(const TilePool&) = delete;
    TilePool& operator=(const TilePool&) = delete;

    int32_t threads() const { return int32_t(workers_.size()) + 1; }
    void run(int32_t count, const std::function<void(int32_t task)>& task);

    // The cores this process may run on (its affinity mask), at least 1.
    static int32_t available_cores();

private:
    void work();
    void take_tasks();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(int32_t)>* task_ = nullptr;
    int32_t count_ = 0, next_ = 0, finished_ = 0;
    uint64_t generation_ = 0;
    int32_t busy_ = 0;  // workers inside the current generation
    bool stopping_ = false;
};
