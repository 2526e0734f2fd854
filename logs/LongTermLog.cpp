#include "LongTermLog.h"

#include "VolumeRoot.h"

#include "LogFiles.h"
#include "LogSync.h"
#include "StorageTrouble.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logs {

namespace {

// Open-always, read and write; the folder first.
int openLongTerm()
{
    makeFolder(platform::hostPath(kLongTermPanelFolder));
    return ::open(longTermPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
}

bool sizeOf(int fd, uint64_t* size)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// The longest line a record makes, with room to spare; a tail longer than this after
// the last CR LF is no line of ours and is left alone.
constexpr off_t kLongestLine = 160;

// A line cut short by a power cut or a full card would run into the next one: the
// bytes after the last CR LF go, so every line in the file stays whole. Returns the
// end to append at.
off_t cutTornLine(int fd, off_t size)
{
    if (size <= 0)
        return size;
    const off_t from = size > kLongestLine ? size - kLongestLine : 0;
    char tail[kLongestLine];
    const size_t want = static_cast<size_t>(size - from);
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::pread(fd, tail + got, want - got, from + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return size;
        got += static_cast<size_t>(n);
    }
    if (got >= 2 && tail[got - 2] == '\r' && tail[got - 1] == '\n')
        return size;
    for (size_t i = got; i >= 2; --i) {
        if (tail[i - 2] == '\r' && tail[i - 1] == '\n') {
            const off_t end = from + static_cast<off_t>(i);
            return ::ftruncate(fd, end) == 0 ? end : size;
        }
    }
    // No line end at all: a first line torn, if the whole file is that short.
    if (from == 0)
        return ::ftruncate(fd, 0) == 0 ? 0 : size;
    return size;
}

} // namespace

std::string longTermPath()
{
    return platform::hostPath(kLongTermPanelPath);
}

int longTermFillPercent(uint64_t size)
{
    if (size >= kLongTermLimit)
        return 100;
    const double free = static_cast<double>(kLongTermLimit - size) * 100.0 / static_cast<double>(kLongTermLimit);
    return static_cast<int>(std::trunc(100.0 - free));
}

std::string twelveHourTime(int hour, int minute, int second)
{
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d%s", h12, minute, second, hour < 12 ? "AM" : "PM");
    return buf;
}

std::string longTermLine(const LongTermValues& v)
{
    char buf[160];
    const auto t = v.time;
    const int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d,%s,%d,%d.%01d,%d.%01d,%d.%01d,%d.%01d,%d,%d\r\n",
                                t.year, t.month, t.day, twelveHourTime(t.hour, t.minute, t.second).c_str(),
                                v.dryerGrainTemp, v.moistureIn / 10, v.moistureIn % 10, v.incomingGrainTemp / 10,
                                v.incomingGrainTemp % 10, v.moistureOut / 10, v.moistureOut % 10,
                                v.dischargeGrainTemp / 10, v.dischargeGrainTemp % 10, v.meterRollSpeed,
                                v.bushelsPerHour);
    return std::string(buf, static_cast<size_t>(n > 0 ? n : 0));
}

LongTermResult writeLongTermRecord(const LongTermValues& v, bool loggingActive, int* fill)
{
    const int fd = openLongTerm();
    if (fd < 0) {
        if (loggingActive)
            platform::reportStoredWrite(platform::StoredFile::longTermLog, false, errno);
        return LongTermResult::openFailed;
    }
    uint64_t size = 0;
    if (!sizeOf(fd, &size)) {
        ::close(fd);
        return LongTermResult::openFailed;
    }
    *fill = longTermFillPercent(size);
    if (*fill >= 100) {
        ::close(fd);
        return LongTermResult::full;
    }
    if (!loggingActive) {
        ::close(fd);
        return LongTermResult::notLogging;
    }
    const std::string line = longTermLine(v);
    const off_t end = cutTornLine(fd, static_cast<off_t>(size));
    if (::lseek(fd, end, SEEK_SET) == end) {
        // A short write is not reported, as on the panel; but what did get written is
        // taken back, so the next line starts on a line of its own.
        size_t done = 0;
        while (done < line.size()) {
            const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        const int err = errno;
        if (done != line.size())
            (void)::ftruncate(fd, end);
        else
            noteLogWritten(longTermPath());
        platform::reportStoredWrite(platform::StoredFile::longTermLog, done == line.size(), err);
    }
    ::close(fd);
    return LongTermResult::written;
}

bool refreshLongTermFill(int* fill)
{
    const int fd = openLongTerm();
    if (fd < 0)
        return false;
    uint64_t size = 0;
    const bool ok = sizeOf(fd, &size);
    ::close(fd);
    if (ok)
        *fill = longTermFillPercent(size);
    return ok;
}

bool deleteLongTermLog()
{
    return ::unlink(longTermPath().c_str()) == 0 || errno == ENOENT;
}

} // namespace logs
