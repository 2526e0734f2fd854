#pragma once
// The link monitor for service technicians: every frame both ways, time-stamped and
// decoded (FrameText), in a file that rotates at a size limit (FILE, FILE.1 ...
// FILE.<keep>, FILE.1 the newest of the old ones).
//
// Each rx line carries all the bytes one read got, as they came (good frames, cut
// frames, noise), and a read that got nothing is an "rx ... silence len=0 hex=" line:
// with the tx lines that is the whole exchange, which dryer-sim --replay plays back.
//
// The link thread only copies the bytes into a bounded queue; a thread of the monitor
// formats and writes them. When the queue is full (a slow disk) or the disk refuses a
// line (full, read-only, gone), lines are dropped and counted, never waited for; the
// next line that can be written is preceded by a note of how many were lost.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dryer {

class LinkMonitor {
public:
    static constexpr uint64_t kDefaultMaxBytes = 4u << 20; // per file
    static constexpr int kDefaultKeep = 4;                 // FILE.1 to FILE.4
    static constexpr size_t kDefaultQueueLimit = 4096;     // frames: some 12 minutes of link, 1.5 MB

    struct Options {
        std::string path;
        uint64_t maxBytes = kDefaultMaxBytes;
        int keep = kDefaultKeep;
        size_t queueLimit = kDefaultQueueLimit;
    };

    LinkMonitor() = default;
    // Writes what is queued (as far as the disk takes it) and stops the thread.
    ~LinkMonitor();
    LinkMonitor(const LinkMonitor&) = delete;
    LinkMonitor& operator=(const LinkMonitor&) = delete;

    // Starts the writing thread. The file need not be writable yet: the monitor runs
    // anyway and tries it again every second; *error (if given) says why it is not.
    void start(const Options& options, std::string* error = nullptr);

    // The link thread's calls: what one read got from the dryer, what one write sent.
    // The link calls received() only for a read that got bytes, and sent() once per
    // cycle; a write with no read before it since the last write marks a silent cycle.
    void received(const uint8_t* data, size_t length)
    {
        readSinceWrite_ = true;
        enqueue(false, data, length);
    }
    void sent(const uint8_t* data, size_t length)
    {
        if (!readSinceWrite_)
            enqueue(false, nullptr, 0);
        readSinceWrite_ = false;
        enqueue(true, data, length);
    }

    // Lines lost so far (queue full, or the disk refused them).
    uint64_t dropped() const;
    // Waits until everything queued before the call has been written or dropped.
    void drain();

private:
    struct Entry {
        bool sent = false;
        int64_t monoMs = 0;
        int64_t epochMs = 0;
        std::vector<uint8_t> bytes;
    };

    void enqueue(bool sent, const uint8_t* data, size_t length);
    void run();
    void writeLine(const std::string& line);
    bool ensureOpen(std::string* error);
    void rotate();
    void closeFile();

    Options options_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Entry> queue_;
    uint64_t enqueued_ = 0, handled_ = 0;
    uint64_t dropped_ = 0;         // under mutex_
    uint64_t droppedNoted_ = 0;    // writer thread only
    bool stopping_ = false;
    std::thread thread_;

    // Link thread only.
    bool readSinceWrite_ = false;

    // Writer thread only.
    int fd_ = -1;
    uint64_t size_ = 0;
    int64_t nextAttemptMs_ = 0;
};

// The monitor the link thread reports to, or null (the default: off).
void setLinkMonitor(LinkMonitor* monitor);
LinkMonitor* linkMonitor();

} // namespace dryer
