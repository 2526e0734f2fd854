#include "Clock.h"

#include <atomic>
#include <ctime>

namespace platform {

namespace {
std::atomic<int64_t> offsetSeconds{0};
std::atomic<bool> systemClockAllowed{false};
} // namespace

void allowSystemClock(bool allowed)
{
    systemClockAllowed.store(allowed);
}

int64_t clockOffsetSeconds()
{
    return offsetSeconds.load(std::memory_order_relaxed);
}

void setClockOffsetSeconds(int64_t seconds)
{
    offsetSeconds.store(seconds, std::memory_order_relaxed);
}

LocalTime localTime()
{
    time_t now = ::time(nullptr) + static_cast<time_t>(clockOffsetSeconds());
    tm parts{};
    ::localtime_r(&now, &parts);
    return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                     parts.tm_hour,        parts.tm_min,     parts.tm_sec, parts.tm_wday};
}

bool setLocalTime(const LocalTime& t)
{
    tm parts{};
    parts.tm_year = t.year - 1900;
    parts.tm_mon = t.month - 1;
    parts.tm_mday = t.day;
    parts.tm_hour = t.hour;
    parts.tm_min = t.minute;
    parts.tm_sec = t.second;
    parts.tm_isdst = -1;
    time_t wanted = ::mktime(&parts);
    if (wanted == static_cast<time_t>(-1))
        return false;
    timespec ts{wanted, 0};
    if (systemClockAllowed.load() && ::clock_settime(CLOCK_REALTIME, &ts) == 0) {
        setClockOffsetSeconds(0);
        return true;
    }
    setClockOffsetSeconds(static_cast<int64_t>(wanted) - static_cast<int64_t>(::time(nullptr)));
    return true;
}

} // namespace platform
