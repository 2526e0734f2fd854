#include "FrameLog.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <sys/time.h>

namespace sim {

std::string hexBytes(const uint8_t* data, size_t length)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        text += digits[data[i] >> 4];
        text += digits[data[i] & 0x0F];
    }
    return text;
}

std::string formatFrameLine(const TerminalFrame& frame, int64_t monoMs, const std::string& wallClock)
{
    std::string line = std::to_string(monoMs) + " " + wallClock + " " + frameKindName(frame.kind);
    if (frame.kind == FrameKind::command) {
        line += " len=" + std::to_string(frame.bytes.size()) + " items=" + std::to_string(frame.items.size());
        for (const CommandItem& item : frame.items) {
            char address[8];
            std::snprintf(address, sizeof address, "%03X", item.address);
            line += " ";
            line += address;
            line += ":" + hexBytes(item.value.data(), item.value.size());
        }
    } else if (frame.kind == FrameKind::malformed) {
        line += " len=" + std::to_string(frame.bytes.size()) + " reason=" + frame.problem;
    }
    line += " hex=" + hexBytes(frame.bytes.data(), frame.bytes.size());
    return line;
}

std::string wallClockNow()
{
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    std::tm local{};
    const time_t seconds = tv.tv_sec;
    ::localtime_r(&seconds, &local);
    char text[40];
    const size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03ld", static_cast<long>(tv.tv_usec / 1000));
    return text;
}

int64_t monotonicMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

FrameLog::~FrameLog()
{
    if (file_)
        std::fclose(file_);
}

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
