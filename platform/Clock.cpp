/*
 * Derives the panel's time from the system clock in two steps: elapsed time is first scaled by a
 * rate from an anchor point, then a whole-second offset is added. Setting the time changes either
 * the system clock or that offset, and changing the rate moves the anchor. The shared values are
 * separate atomics, so they are not updated as one unit.
 */
#include "Clock.h"

#include <atomic>
#include <ctime>

namespace platform {

namespace {
std::atomic<int64_t> offsetSeconds{0};
std::atomic<bool> systemClockAllowed{false};
std::atomic<double> rate{1.0};
// The system time at which the rate was set, and the panel time it was then.
std::atomic<double> rateAnchorSystem{0.0};
std::atomic<double> rateAnchorPanel{0.0};

double systemSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// The system clock as this program runs it (before the offset).
time_t scaledSystemTime()
{
    const double r = rate.load(std::memory_order_relaxed);
    if (r == 1.0)
        return ::time(nullptr);
    const double now = systemSeconds();
    // With a panel anchor of 1000 and a rate of 60, ten system seconds later this gives 1600.
    return static_cast<time_t>(rateAnchorPanel.load() + (now - rateAnchorSystem.load()) * r);
}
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
    time_t now = scaledSystemTime() + static_cast<time_t>(clockOffsetSeconds());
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
    // Lets mktime decide whether daylight saving applies on that date.
    parts.tm_isdst = -1;
    time_t wanted = ::mktime(&parts);
    if (wanted == static_cast<time_t>(-1))
        return false;
    timespec ts{wanted, 0};
    if (systemClockAllowed.load() && ::clock_settime(CLOCK_REALTIME, &ts) == 0) {
        setClockOffsetSeconds(0);
        return true;
    }
    // Measured against the scaled time, because localTime adds the offset after scaling.
    setClockOffsetSeconds(static_cast<int64_t>(wanted) - static_cast<int64_t>(scaledSystemTime()));
    return true;
}

void setClockRate(double r)
{
    // Written as a negation so that NaN also falls back to 1, along with zero and negative rates.
    if (!(r > 0.0))
        r = 1.0;
    const double now = systemSeconds();
    // Must be read before the stores below, while the old rate and anchors still apply.
    const double panel = static_cast<double>(scaledSystemTime());
    rateAnchorSystem.store(now);
    rateAnchorPanel.store(r == 1.0 ? now : panel);
    rate.store(r);
}

double clockRate()
{
    return rate.load(std::memory_order_relaxed);
}

} // namespace platform
