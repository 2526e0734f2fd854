#pragma once
// Helpers for the link tests: status frames built byte by byte, fresh state, and a
// real pseudo-terminal pair whose master end plays the Display I/O.
#include "link/Crc16.h"
#include "link/DryerState.h"
#include "platform/SerialPort.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace linktest {

// A 331-byte status frame; seal() appends the CRC.
struct Frame {
    std::array<uint8_t, dryer::kStatusFrameSize> bytes{};

    Frame& set(int offset, uint8_t value)
    {
        bytes[offset] = value;
        return *this;
    }
    Frame& set(int offset, std::initializer_list<uint8_t> values)
    {
        for (uint8_t v : values)
            bytes[offset++] = v;
        return *this;
    }
    Frame& seal()
    {
        dryer::appendCrc(bytes.data(), dryer::kStatusFrameSize - 2);
        return *this;
    }
    const uint8_t* data() const { return bytes.data(); }
};

// A frame whose decoded bytes equal the current status image: an unchanged frame.
Frame frameFromStatus(const dryer::DryerState& state);

// One DryerState and DecoderState of its own per test.
struct States {
    std::unique_ptr<dryer::DryerState> state = std::make_unique<dryer::DryerState>();
    std::unique_ptr<dryer::DecoderState> decoder = std::make_unique<dryer::DecoderState>();
    std::unique_ptr<dryer::LinkState> link = std::make_unique<dryer::LinkState>();
};

// Puts the process-wide states back to how the program starts.
void resetGlobalState();

// A pseudo-terminal pair: the terminal opens the slave through the platform layer,
// the test reads and writes the master.
class PtyPair {
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    std::unique_ptr<platform::SerialPort> openTerminalPort();

    // Dryer side.
    void send(const uint8_t* data, size_t size);
    void send(const Frame& frame) { send(frame.data(), frame.bytes.size()); }
    // Waits until the terminal's side has at least n unread bytes.
    bool waitTerminalHas(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // Reads exactly n bytes the terminal wrote (or fewer on time-out).
    std::vector<uint8_t> receive(size_t n, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // Everything the terminal wrote that arrives within the time.
    std::vector<uint8_t> drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(50));

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

std::vector<uint8_t> bytes(std::initializer_list<int> values);
std::string hex(const std::vector<uint8_t>& data);

} // namespace linktest
