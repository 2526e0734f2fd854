#pragma once
// The one writer of the shutdown store: a thread that commits the records handed to
// it, in order. Handing over takes a lock for a queue push only, so the caller (the
// link cycle, the user-interface thread) never waits for the disk. Records that
// arrive while a commit runs go into the next transaction together. A commit that
// fails (full or read-only card) is retried with the same records later; none is
// dropped while the program runs.
#include "logs/ShutdownStore.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace logs {

class ShutdownWriter {
public:
    explicit ShutdownWriter(ShutdownStore& store,
                            std::chrono::milliseconds retryDelay = std::chrono::milliseconds(2000));
    // Commits what is still waiting (one attempt), then stops the thread.
    ~ShutdownWriter();
    ShutdownWriter(const ShutdownWriter&) = delete;
    ShutdownWriter& operator=(const ShutdownWriter&) = delete;

    // Any thread.
    void post(ShutdownRecord record);
    // Waits until everything posted before the call has been committed; false on
    // time-out (for instance while commits keep failing).
    bool flush(std::chrono::milliseconds timeout);

    uint64_t committed() const { return committed_.load(std::memory_order_acquire); }
    uint64_t failedCommits() const { return failures_.load(std::memory_order_relaxed); }

private:
    void run();

    ShutdownStore& store_;
    const std::chrono::milliseconds retryDelay_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<ShutdownRecord> queue_;
    uint64_t posted_ = 0;
    bool stopping_ = false;
    std::atomic<uint64_t> committed_{0};
    std::atomic<uint64_t> failures_{0};
    std::thread thread_;
};

} // namespace logs
