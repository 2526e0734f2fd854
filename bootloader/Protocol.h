#pragma once
// The boot loader's request and response frames on the Display I/O's serial line.
// A request is command, sub, argument, optional data and the link's CRC; the answer
// repeats the command with bit 7 set, a payload length n, n bytes and a CRC.
// Every answer except the scan's carries its result in its last payload byte.
#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {
class SerialPort;
}

namespace boot {

enum Command : uint8_t {
    kOpenClose = 0x01,
    kErase = 0x02,
    kFlashAddress = 0x03,
    kWriteBlock = 0x04,
    kScan = 0x05,
};

constexpr size_t kBlockSize = 256;
constexpr size_t kMaxRequest = 3 + kBlockSize + 2;
// A payload length is one byte: no answer is longer.
constexpr size_t kMaxResponse = 255 + 4;

// Node numbers of the network.
constexpr int kDisplayIoNode = 1;
constexpr int kFirstFanHeaterNode = 2;
constexpr int kLastFanHeaterNode = 7;
constexpr int kMainIoNode = 14;
constexpr int kMoistureControlNode = 15;

struct Request {
    std::array<uint8_t, kMaxRequest> bytes{};
    size_t length = 0;
    uint8_t command = 0;
    // What the reader asks the driver for first; the payload length decides the rest.
    size_t expectedResponse = 0;
};

Request scanRequest();
Request openRequest(int node);
Request closeRequest(int node);
Request eraseRequest();
Request flashAddressRequest();
// 256 bytes are taken from data.
Request writeBlockRequest(uint8_t sequence, const uint8_t* data);

// Collects one answer from what the port delivers, tick by tick. Bytes before the
// expected command byte, and candidates whose CRC does not match, are dropped, so
// noise or a late answer to an earlier request never counts as the answer.
class ResponseReader {
public:
    void expect(uint8_t command, size_t expectedLength);
    void reset();

    // Reads what has arrived (a bounded number of reads per call, so a babbling
    // line cannot hold the caller) and returns true once a complete answer is there.
    bool poll(platform::SerialPort& port);
    // The same on bytes already in hand; returns how many were taken. Used by poll.
    size_t feed(const uint8_t* data, size_t length);

    bool complete() const { return complete_; }
    uint8_t payloadLength() const { return buffer_[1]; }
    const uint8_t* payload() const { return buffer_.data() + 2; }
    // The last payload byte, or 0 when the payload is empty.
    uint8_t status() const { return complete_ && buffer_[1] > 0 ? buffer_[1 + buffer_[1]] : 0; }

private:
    void scan();

    std::array<uint8_t, 2 * kMaxResponse> buffer_{};
    size_t count_ = 0;
    uint8_t answer_ = 0;
    size_t expected_ = 0;
    bool complete_ = false;
};

} // namespace boot
