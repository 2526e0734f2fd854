#include "logs/LongTermLog.h"

#include "platform/VolumeRoot.h"

#include "logs/LogFiles.h"
#include "logs/LogOpen.h"
#include "logs/LogSync.h"
#include "platform/StorageTrouble.h"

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
    return openLogFile(longTermPath(), O_RDWR | O_CREAT);
}

bool sizeOf(int fd, uint64_t* size)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// The longest line a record makes, with room to spare.
constexpr off_t kLongestLine = 160;

// A line cut short by a power cut or a full card, or bytes that are no line of ours,
// would run into the next line: everything after the last CR LF goes, so every line in
// the file stays whole. A file with no line end at all is one torn line when it is no
// longer than a line; anything longer is no log of ours and is kept, and *separate
// says that the next line must begin with a line end of its own. Returns the end to
// append at.
off_t cutTornLine(int fd, off_t size, bool* separate)
{
    *separate = false;
    constexpr off_t kChunk = 4096;
    char chunk[kChunk + 1];
    // The byte after the chunk, so a CR LF across two chunks is seen.
    char after = 0;
    for (off_t end = size; end > 0;) {
        const off_t from = end > kChunk ? end - kChunk : 0;
        const size_t want = static_cast<size_t>(end - from);
        size_t got = 0;
        while (got < want) {
            const ssize_t n = ::pread(fd, chunk + got, want - got, from + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return size;
            got += static_cast<size_t>(n);
        }
        chunk[got] = after;
        const size_t last = end == size ? got : got + 1;
        for (size_t i = last; i >= 2; --i) {
            if (chunk[i - 2] == '\r' && chunk[i - 1] == '\n') {
                const off_t cut = from + static_cast<off_t>(i);
                if (cut == size)
                    return size;
                return ::ftruncate(fd, cut) == 0 ? cut : size;
            }
        }
        after = chunk[0];
        end = from;
    }
    if (size > kLongestLine) {
        *separate = true;
        return size;
    }
    return size == 0 || ::ftruncate(fd, 0) == 0 ? 0 : size;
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
    std::string line = longTermLine(v);
    bool separate = false;
    const off_t end = cutTornLine(fd, static_cast<off_t>(size), &separate);
    if (separate)
        line.insert(0, "\r\n");
    if (::lseek(fd, end, SEEK_SET) == end) {
        // A short write is not returned, as on the panel, only said on the screen; what
        // did get written is taken back, so the next line starts on a line of its own.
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
    return removeLogFile(longTermPath());
}

} // namespace logs
