#include "logs/ShutdownWriter.h"

#include "platform/StorageTrouble.h"

#include <algorithm>
#include <vector>

namespace logs {

namespace {
// One transaction holds the store's lock; the list and the export wait for it.
constexpr size_t kMaxBatch = 500;
// After a quiet spell the store's connection is closed, so between bursts the card
// holds only the store file itself.
constexpr std::chrono::seconds kIdleRelease(3);
} // namespace

ShutdownWriter::ShutdownWriter(ShutdownStore& store, std::chrono::milliseconds retryDelay)
    : store_(store), retryDelay_(retryDelay)
{
    thread_ = std::thread([this] { run(); });
}

ShutdownWriter::~ShutdownWriter()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ShutdownWriter::post(ShutdownRecord record)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(record));
        ++posted_;
    }
    wake_.notify_one();
}

bool ShutdownWriter::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    const uint64_t target = posted_;
    return done_.wait_for(lock, timeout, [&] { return committed_.load(std::memory_order_relaxed) >= target; });
}

void ShutdownWriter::run()
{
    std::unique_lock lock(mutex_);
    const auto ready = [&] { return stopping_ || !queue_.empty(); };
    for (;;) {
        if (!wake_.wait_for(lock, kIdleRelease, ready)) {
            lock.unlock();
            store_.release();
            lock.lock();
            wake_.wait(lock, ready);
        }
        if (queue_.empty())
            return;
        const bool lastAttempt = stopping_;
        // The records stay queued until they are committed, so a failed commit loses
        // none of them and later ones stay behind them.
        const size_t n = std::min(queue_.size(), kMaxBatch);
        std::vector<ShutdownRecord> batch(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
        lock.unlock();
        const StoreError error = store_.append(batch);
        lock.lock();
        platform::reportStoredWrite(platform::StoredFile::history, error.ok(), 0);
        if (error.ok()) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(n));
            committed_.fetch_add(n, std::memory_order_release);
            done_.notify_all();
            continue;
        }
        failures_.fetch_add(1, std::memory_order_relaxed);
        if (lastAttempt)
            return;
        wake_.wait_for(lock, retryDelay_, [&] { return stopping_; });
    }
}

} // namespace logs
