#include "platform/Clock.h"

#include "platform/SafeFile.h"
#include "platform/VolumeRoot.h"

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    return static_cast<time_t>(rateAnchorPanel.load() + (now - rateAnchorSystem.load()) * r);
}

std::string panelClockFile()
{
    const std::string& root = volumeRoot();
    return root.empty() ? std::string() : root + "/" + kPanelClockFileName;
}

// Replaces the file whole: a power cut leaves the old offset or the new one, never a
// torn one. Neither the temporary name nor the file is followed through a symlink.
bool storeOffset(int64_t seconds, std::string* why)
{
    if (volumeRoot().empty())
        return true; // no panel storage (tests of the clock alone)
    char text[48];
    std::snprintf(text, sizeof text, "offset %" PRId64 "\n", seconds);
    return replaceFileUnderRoot(volumeRoot(), kPanelClockFileName, text, why);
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
    parts.tm_isdst = -1;
    time_t wanted = ::mktime(&parts);
    if (wanted == static_cast<time_t>(-1))
        return false;
    timespec ts{wanted, 0};
    int64_t offset = 0;
    if (!(systemClockAllowed.load() && ::clock_settime(CLOCK_REALTIME, &ts) == 0))
        offset = static_cast<int64_t>(wanted) - static_cast<int64_t>(scaledSystemTime());
    setClockOffsetSeconds(offset);
    // The panel's time outlives the run; the machine's clock keeps its own.
    std::string why;
    if (!storeOffset(offset, &why))
        std::fprintf(stderr, "TervelDryer: the panel's clock is set but not kept for the next start: %s\n", why.c_str());
    return true;
}

bool loadPanelClock()
{
    const std::string path = panelClockFile();
    if (path.empty())
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    char text[48] = {};
    ssize_t n = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return false;
    text[n] = 0;
    long long seconds = 0;
    char end = 0;
    // "offset N" and a line end, nothing else: a damaged file moves no clock.
    if (std::sscanf(text, "offset %lld%c", &seconds, &end) != 2 || end != '\n' || text[n - 1] != '\n' ||
        std::strchr(text, '\n') != text + n - 1)
        return false;
    // More than a century either way is no panel's clock.
    constexpr long long kLimit = 100LL * 366 * 24 * 3600;
    if (seconds < -kLimit || seconds > kLimit)
        return false;
    setClockOffsetSeconds(seconds);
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
