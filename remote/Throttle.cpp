/*
 * Keeps one entry per failing client and works out how long that client has to wait. The caller
 * asks waitMs first, then reports the outcome through failed or succeeded, passing times from one
 * and the same clock.
 */
#include "remote/Throttle.h"

#include <algorithm>

namespace remote {

// The pointer goes into entries_, so an erase or push_back makes it invalid.
FailureThrottle::Entry* FailureThrottle::find(const std::string& client)
{
    for (Entry& e : entries_)
        if (e.client == client)
            return &e;
    return nullptr;
}

int64_t FailureThrottle::waitMs(const std::string& client, int64_t nowMs)
{
    Entry* e = find(client);
    if (!e)
        return 0;
    if (nowMs - e->lastFailureMs >= kForgetAfterMs) {
        // This erases the entry e points to; e must not be used afterwards.
        succeeded(client);
        return 0;
    }
    return std::max<int64_t>(0, e->allowedAtMs - nowMs);
}

void FailureThrottle::failed(const std::string& client, int64_t nowMs)
{
    Entry* e = find(client);
    if (e && nowMs - e->lastFailureMs >= kForgetAfterMs)
        e->failures = 0;
    if (!e) {
        if (capacity_ == 0)
            return;
        // Entries that have been forgotten go first, then the oldest failure.
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [&](const Entry& x) { return nowMs - x.lastFailureMs >= kForgetAfterMs; }),
                       entries_.end());
        // One removal is enough, as the table never grows past capacity_.
        if (entries_.size() >= capacity_)
            entries_.erase(std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.lastFailureMs < b.lastFailureMs;
            }));
        entries_.push_back(Entry{client, 0, nowMs, nowMs});
        e = &entries_.back();
    }
    e->failures = std::min(e->failures + 1, 30);
    e->lastFailureMs = nowMs;
    // The first failure gives 500 ms, the second 1000; the eighth would give 64000 and is cut to
    // 60000. Both caps keep the count and the shift from overflowing.
    const int64_t delay = std::min<int64_t>(kMaxDelayMs, kFirstDelayMs << std::min(e->failures - 1, 20));
    e->allowedAtMs = nowMs + delay;
}

void FailureThrottle::succeeded(const std::string& client)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.client == client; }),
                   entries_.end());
}

} // namespace remote
