#pragma once
// The events waiting for the broker, kept in a file under the volume root so that a
// restart of the panel does not lose them. Bounded: when full, the oldest event goes
// and is counted; the next event sent carries that count. Each event gets a sequence
// number of its own, so a consumer can tell a repeat (QoS 1 may deliver one twice when
// the connection breaks before the broker's answer) from a new event.
// Used by the MQTT thread only.
#include <QByteArray>

#include <cstdint>
#include <deque>
#include <string>

namespace mqtt {

class Spool {
public:
    static constexpr size_t kMaxEvents = 1000;
    static constexpr int kMaxPayload = 2048;

    // Reads what an earlier run left at `path` (a damaged line is dropped and counted).
    explicit Spool(std::string path, size_t capacity = kMaxEvents);

    // Appends an event (a JSON object) and writes the file at once.
    void add(const QByteArray& eventObject);
    bool empty() const { return entries_.empty(); }
    size_t size() const { return entries_.size(); }
    struct Outgoing {
        uint64_t seq = 0; // 0: none
        QByteArray payload;
    };
    // The oldest event as it is sent: with its sequence number and, when events were
    // dropped before it, their count.
    Outgoing front();
    // The broker took the event with this number (nothing happens when it is no longer
    // the oldest: dropped meanwhile for room).
    void acknowledge(uint64_t seq);
    uint64_t dropped() const { return dropped_; }        // not yet told to the broker
    uint64_t droppedTotal() const { return droppedTotal_; } // since this run began
    // Writes the file when something changed since the last write.
    bool flush();
    bool dirty() const { return dirty_; }
    const std::string& error() const { return error_; }

private:
    struct Entry {
        uint64_t seq;
        QByteArray payload; // without seq and dropped
    };
    void load();
    bool write();
    std::string path_;
    size_t capacity_;
    std::deque<Entry> entries_;
    uint64_t nextSeq_ = 1;
    uint64_t dropped_ = 0;
    uint64_t droppedTotal_ = 0;
    uint64_t frontDropped_ = 0; // what front() reported, taken off at acknowledge
    bool dirty_ = false;
    std::string error_;
};

} // namespace mqtt
