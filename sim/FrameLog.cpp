/*
 * Writes each frame or note as one line to an append-mode file, to standard output, or to both;
 * with neither active the line is dropped.
 */
#include "sim/FrameLog.h"

#include <cerrno>
#include <cstring>

namespace sim {

FrameLog::~FrameLog()
{
    if (file_)
        std::fclose(file_);
}

// On failure file_ stays null and later lines reach only the echo; error may be null if the reason
// is not wanted.
bool FrameLog::open(const std::string& path, std::string* error)
{
    file_ = std::fopen(path.c_str(), "a");
    if (!file_) {
        if (error)
            *error = std::strerror(errno);
        return false;
    }
    return true;
}

void FrameLog::frame(const TerminalFrame& frame, int64_t monoMs) { write(formatFrameLine(frame, monoMs, wallClockNow())); }

void FrameLog::note(const std::string& text)
{
    write("# " + std::to_string(monotonicMs()) + " " + wallClockNow() + " " + text);
}

void FrameLog::write(const std::string& line)
{
    // Whole lines, flushed at once: tests read the log while we run.
    if (file_) {
        std::fputs((line + "\n").c_str(), file_);
        std::fflush(file_);
    }
    if (echo_) {
        std::fputs((line + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
}

} // namespace sim
