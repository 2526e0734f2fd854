#pragma once
// The simulator's log of what the terminal sent: one line per frame received
// (the format is the link library's FrameText, shared with the terminal's monitor),
//
//   MONO_MS WALLCLOCK KIND [details] hex=FRAMEBYTES
//
// MONO_MS is CLOCK_MONOTONIC in milliseconds (the same clock as steady_clock, so a
// test can compare it with its own time), WALLCLOCK is local time as
// 2024-03-07T14:05:09.123. KIND and details:
//   command len=L items=N AAA:VVVV ...   one token per item: address as three hex
//                                        digits, value bytes as two hex digits each
//   keepalive
//   resync
//   malformed len=L reason=WHY
// All hex is upper case without separators. Lines starting with "#" are the
// simulator's own notes (start, control commands, faults); readers skip them.
#include "sim/TerminalFrame.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace sim {

using dryer::formatFrameLine;
using dryer::hexBytes;
using dryer::monotonicMs;
using dryer::wallClockNow;

class FrameLog {
public:
    FrameLog() = default;
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    bool open(const std::string& path, std::string* error);
    // Copies every line to standard output as well (for running by hand).
    void echoToStdout(bool on) { echo_ = on; }

    void frame(const TerminalFrame& frame, int64_t monoMs);
    void note(const std::string& text);

private:
    void write(const std::string& line);

    std::FILE* file_ = nullptr;
    bool echo_ = false;
};

} // namespace sim
