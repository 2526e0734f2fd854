#pragma once
// Slows down guessing of the token: after a failed attempt a client address must wait
// before its next one is looked at, twice as long after each further failure. The
// table holds a bounded number of addresses; the one that failed longest ago makes
// room for a new one.
#include <cstdint>
#include <string>
#include <vector>

namespace remote {

class FailureThrottle {
public:
    static constexpr int64_t kFirstDelayMs = 500;
    static constexpr int64_t kMaxDelayMs = 60000;
    // An address that has not failed for this long starts afresh.
    static constexpr int64_t kForgetAfterMs = 15 * 60000;

    explicit FailureThrottle(size_t capacity = 256) : capacity_(capacity) {}

    // Milliseconds the client must still wait (0: its attempt may be checked).
    int64_t waitMs(const std::string& client, int64_t nowMs);
    void failed(const std::string& client, int64_t nowMs);
    void succeeded(const std::string& client);

    size_t size() const { return entries_.size(); }
    size_t capacity() const { return capacity_; }

private:
    struct Entry {
        std::string client;
        int failures = 0;
        int64_t lastFailureMs = 0;
        int64_t allowedAtMs = 0;
    };
    Entry* find(const std::string& client);

    size_t capacity_;
    std::vector<Entry> entries_;
};

} // namespace remote
