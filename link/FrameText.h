#pragma once
// The frames on the dryer link as text, for the simulator's frame log and the
// terminal's link monitor alike: one line per frame,
//
//   MONO_MS WALLCLOCK KIND [details] hex=FRAMEBYTES
//
// MONO_MS is CLOCK_MONOTONIC in milliseconds (the clock of steady_clock), WALLCLOCK
// local time as 2024-03-07T14:05:09.123. The terminal's frames:
//   command len=L items=N AAA:VVVV ...   one token per item: address as three hex
//                                        digits, value bytes as two hex digits each
//   keepalive
//   resync
//   malformed len=L reason=WHY
// The dryer's answers:
//   status len=331 warning=NODE/CODE dryer=HH
//   garbled len=L reason=short|long|crc
// All hex is upper case without separators.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dryer {

enum class FrameKind { command, keepAlive, resync, malformed };

const char* frameKindName(FrameKind kind);

struct CommandItem {
    uint16_t address = 0;
    std::vector<uint8_t> value;
};

struct TerminalFrame {
    FrameKind kind = FrameKind::malformed;
    std::vector<CommandItem> items; // command frames only
    std::vector<uint8_t> bytes;     // the frame as received
    std::string problem;            // why a frame is malformed
};

constexpr size_t kMaxCommandFrame = 112;
constexpr size_t kMinCommandFrame = 7;

// Classifies and decodes one complete frame from the terminal. A command frame is
// accepted only when its length byte, CRC, item count and item lengths all agree and
// every item lies inside the parameter image (offsets 3 to 328); otherwise it is
// malformed and none of its items is used.
TerminalFrame parseTerminalFrame(const uint8_t* data, size_t length);
bool isResyncFrame(const uint8_t* data, size_t length);

// The line for one frame from the terminal, without the newline.
std::string formatFrameLine(const TerminalFrame& frame, int64_t monoMs, const std::string& wallClock);
// The line for what one read of the terminal got from the dryer, without the newline.
std::string formatStatusLine(const uint8_t* data, size_t length, int64_t monoMs, const std::string& wallClock);
std::string hexBytes(const uint8_t* data, size_t length);
// Local time as 2024-03-07T14:05:09.123.
std::string wallClockNow();
int64_t monotonicMs();

} // namespace dryer
