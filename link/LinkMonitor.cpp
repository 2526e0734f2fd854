/*
 * Records link traffic in a rotating text file without making the link thread wait for the disk.
 * enqueue stamps and copies the bytes under mutex_, and run, on the monitor's own thread, takes
 * the whole queue at once and formats and writes it with the mutex released. Once that thread
 * runs, it alone uses the file descriptor, size and retry time, so these need no lock; the
 * destructor joins it before closing the file.
 */
#include "link/LinkMonitor.h"

#include "link/FrameText.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace dryer {

namespace {

// A plain pointer without ownership: the monitor must outlive its use by the link thread.
std::atomic<LinkMonitor*> currentMonitor{nullptr};

int64_t epochMsNow()
{
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

// Formats the time stored at capture, so a line that waited in the queue still shows when its
// bytes passed. 1700000005123 splits into 1700000005 seconds and ".123".
std::string wallClockAt(int64_t epochMs)
{
    std::tm local{};
    const time_t seconds = static_cast<time_t>(epochMs / 1000);
    ::localtime_r(&seconds, &local);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03d", static_cast<int>(epochMs % 1000));
    return text;
}

} // namespace

void setLinkMonitor(LinkMonitor* monitor) { currentMonitor.store(monitor, std::memory_order_release); }

LinkMonitor* linkMonitor() { return currentMonitor.load(std::memory_order_acquire); }

LinkMonitor::~LinkMonitor()
{
    if (thread_.joinable()) {
        {
            // Set under the mutex so that the writer cannot miss the change between testing its
            // condition and going to sleep.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    closeFile();
}

void LinkMonitor::start(const Options& options, std::string* error)
{
    options_ = options;
    if (options_.keep < 0)
        options_.keep = 0;
    // With a limit of 0 the size test in enqueue would hold for an empty queue and drop every
    // entry.
    if (options_.queueLimit == 0)
        options_.queueLimit = 1;
    // A first try here, so the caller can tell the technician at once.
    if (!ensureOpen(error))
        nextAttemptMs_ = monotonicMs() + 1000;
    thread_ = std::thread([this] { run(); });
}

void LinkMonitor::enqueue(bool sent, const uint8_t* data, size_t length)
{
    Entry entry;
    entry.sent = sent;
    entry.monoMs = monotonicMs();
    entry.epochMs = epochMsNow();
    if (length > 0)
        entry.bytes.assign(data, data + length);
    {
        std::lock_guard lock(mutex_);
        // When full, the new entry is dropped and the older ones stay. Dropped entries do not
        // count as enqueued_, so drain does not wait for them.
        if (queue_.size() >= options_.queueLimit) {
            ++dropped_;
            return;
        }
        queue_.push_back(std::move(entry));
        ++enqueued_;
    }
    wake_.notify_one();
}

uint64_t LinkMonitor::dropped() const
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

void LinkMonitor::drain()
{
    std::unique_lock lock(mutex_);
    const uint64_t target = enqueued_;
    // Entries queued after target was read do not prolong the wait. Without a running thread
    // handled_ could not advance, so the wait ends at once.
    idle_.wait(lock, [&] { return handled_ >= target || !thread_.joinable(); });
}

void LinkMonitor::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_ || !queue_.empty(); });
        std::deque<Entry> batch;
        batch.swap(queue_);
        // Read under the same lock as the swap. If the stop arrives while this batch is being
        // written, the loop goes round once more and takes what was queued meanwhile.
        const bool stop = stopping_;
        lock.unlock();
        for (const Entry& e : batch) {
            const std::string wall = wallClockAt(e.epochMs);
            if (e.sent) {
                const TerminalFrame frame = parseTerminalFrame(e.bytes.data(), e.bytes.size());
                writeLine("tx " + formatFrameLine(frame, e.monoMs, wall));
            } else if (e.bytes.empty()) {
                writeLine("rx " + std::to_string(e.monoMs) + " " + wall + " silence len=0 hex=");
            } else {
                writeLine("rx " + formatStatusLine(e.bytes.data(), e.bytes.size(), e.monoMs, wall));
            }
        }
        lock.lock();
        // Counted only after the batch has been written or dropped, which is what drain relies on.
        handled_ += batch.size();
        idle_.notify_all();
        if (stop && queue_.empty())
            return;
    }
}

void LinkMonitor::writeLine(const std::string& text)
{
    uint64_t lost = 0;
    {
        std::lock_guard lock(mutex_);
        lost = dropped_ - droppedNoted_;
    }
    if (!ensureOpen(nullptr)) {
        std::lock_guard lock(mutex_);
        ++dropped_;
        return;
    }
    std::string line;
    // The note carries the time of writing, while the line after it keeps its time of capture.
    if (lost > 0)
        line = "# " + std::to_string(monotonicMs()) + " " + wallClockNow() + " " + std::to_string(lost) +
               " lines dropped (queue full or the file not writable)\n";
    line += text;
    line += '\n';
    // An empty file takes a line of any length; otherwise a line longer than maxBytes would cause
    // a rotation each time.
    if (size_ > 0 && size_ + line.size() > options_.maxBytes) {
        rotate();
        if (!ensureOpen(nullptr)) {
            std::lock_guard lock(mutex_);
            ++dropped_;
            return;
        }
    }
    const ssize_t n = ::write(fd_, line.data(), line.size());
    if (n == static_cast<ssize_t>(line.size())) {
        size_ += line.size();
        // Advances by the number just noted, not to dropped_, so losses counted during the write
        // appear in the next note. After a failed write it stays put and the note is tried again.
        droppedNoted_ += lost;
        return;
    }
    // Full, read-only or gone: this line is lost; try the file again in a second.
    if (n > 0)
        size_ += static_cast<uint64_t>(n);
    closeFile();
    nextAttemptMs_ = monotonicMs() + 1000;
    std::lock_guard lock(mutex_);
    ++dropped_;
}

bool LinkMonitor::ensureOpen(std::string* error)
{
    if (fd_ >= 0)
        return true;
    // Limits attempts to one a second; lines arriving in between are dropped at once.
    if (monotonicMs() < nextAttemptMs_)
        return false;
    fd_ = ::open(options_.path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) {
        if (error)
            *error = std::strerror(errno);
        nextAttemptMs_ = monotonicMs() + 1000;
        return false;
    }
    struct stat st{};
    // An existing file is continued, so its present size counts towards the limit.
    size_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
    return true;
}

void LinkMonitor::rotate()
{
    closeFile();
    const std::string& base = options_.path;
    if (options_.keep == 0) {
        ::unlink(base.c_str());
        return;
    }
    // Highest number first, so no file is overwritten before it has moved. With keep 4, .3
    // replaces .4, then .2 becomes .3 and .1 becomes .2, which frees .1 for the current file.
    for (int k = options_.keep - 1; k >= 1; --k)
        ::rename((base + "." + std::to_string(k)).c_str(), (base + "." + std::to_string(k + 1)).c_str());
    ::rename(base.c_str(), (base + ".1").c_str());
}

void LinkMonitor::closeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
}

} // namespace dryer
