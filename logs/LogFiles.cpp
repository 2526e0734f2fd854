/*
 * Keeps folders of fixed-size record files whose names carry their time. A writer passes the list
 * from findLogFiles through settleLogFiles and removeSurplus, then appends to one file or creates
 * a new one; a reader orders the list and calls readRecords. The list is a snapshot that settling
 * and removing update along with the disk, and no file stays open between calls. Times count whole
 * seconds, so a new file is dated after the existing ones instead of by the clock alone.
 */
#include "logs/LogFiles.h"

#include "platform/DurableFile.h"
#include "logs/LogOpen.h"
#include "logs/LogSync.h"
#include "platform/SafeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <limits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logs {

namespace {

// Only the underscores are compared; the characters at '?' may be anything, so a matching name
// need not hold a date.
constexpr const char* kPattern = "??_??_??_??_??_??";
constexpr size_t kPatternLength = 17;

bool equalNoCase(char a, char b)
{
    // The casts are needed because tolower is undefined for negative char values, which bytes
    // above 127 can be.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool startsWithNoCase(const std::string& s, size_t at, const std::string& part)
{
    if (s.size() < at + part.size())
        return false;
    for (size_t i = 0; i < part.size(); ++i)
        if (!equalNoCase(s[at + i], part[i]))
            return false;
    return true;
}

// Gives -1 unless both characters are digits. The caller must make sure that at + 1 lies inside
// the string.
int twoDigitsAt(const std::string& s, size_t at)
{
    const auto d0 = static_cast<unsigned char>(s[at]), d1 = static_cast<unsigned char>(s[at + 1]);
    if (!std::isdigit(d0) || !std::isdigit(d1))
        return -1;
    return (d0 - '0') * 10 + (d1 - '0');
}


} // namespace

bool matchesLogName(const std::string& name, const std::string& prefix)
{
    // The exact length comes first because the checks below, and timeFromLogName, index by
    // position. With the prefix GRAPH_DATA_LOG_24HR this is 19 + 17 + 4 = 40 characters.
    if (name.size() != prefix.size() + kPatternLength + 4)
        return false;
    if (!startsWithNoCase(name, 0, prefix) || !startsWithNoCase(name, prefix.size() + kPatternLength, ".DAT"))
        return false;
    for (size_t i = 0; i < kPatternLength; ++i)
        if (kPattern[i] == '_' && name[prefix.size() + i] != '_')
            return false;
    return true;
}

bool timeFromLogName(const std::string& name, const std::string& prefix, int64_t* seconds)
{
    if (!matchesLogName(name, prefix))
        return false;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        // Each field is two digits and a separator, so the fields start 0, 3, 6, 9, 12 and 15
        // characters after the prefix.
        v[i] = twoDigitsAt(name, prefix.size() + 3 * static_cast<size_t>(i));
        if (v[i] < 0)
            return false;
    }
    // The day is checked against 31 for every month; mktime carries a day the month lacks into the
    // next one, so 31 February becomes a date in March.
    if (v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 23 || v[4] > 59 || v[5] > 59)
        return false;
    *seconds = secondsFromLocal(platform::LocalTime{2000 + v[0], v[1], v[2], v[3], v[4], v[5], 0});
    return true;
}

std::string dateTimeNamePart(const platform::LocalTime& t)
{
    char buf[32];
    // The remainders hold each field to two digits, which the fixed name length depends on: the
    // year 2024 is written as 24.
    std::snprintf(buf, sizeof buf, "%02d_%02d_%02d_%02d_%02d_%02d", t.year % 100, t.month % 100, t.day % 100,
                  t.hour % 100, t.minute % 100, t.second % 100);
    return buf;
}

int64_t secondsFromLocal(const platform::LocalTime& t)
{
    tm parts{};
    parts.tm_year = t.year - 1900;
    parts.tm_mon = t.month - 1;
    parts.tm_mday = t.day;
    parts.tm_hour = t.hour;
    parts.tm_min = t.minute;
    parts.tm_sec = t.second;
    // A negative value lets the C library work out whether daylight saving time applies on that
    // date.
    parts.tm_isdst = -1;
    return static_cast<int64_t>(::mktime(&parts));
}

platform::LocalTime localFromSeconds(int64_t seconds)
{
    const time_t at = static_cast<time_t>(seconds);
    tm parts{};
    ::localtime_r(&at, &parts);
    return platform::LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                               parts.tm_min,         parts.tm_sec,      parts.tm_wday};
}

std::vector<LogFile> findLogFiles(const std::string& folder, const std::string& prefix)
{
    std::vector<LogFile> found;
    const int fd = openLogFolder(folder, false);
    if (fd < 0)
        return found;
    // From here the stream owns fd and closedir closes it; only when fdopendir fails must it be
    // closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return found;
    }
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (!matchesLogName(name, prefix))
            continue;
        LogFile f;
        f.name = name;
        f.path = folder + "/" + name;
        struct stat st {};
        // Looking the entry up through fd ties it to the folder being listed, and links are
        // described themselves instead of being followed. An entry that vanished since it was
        // listed is skipped.
        if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        if (!S_ISREG(st.st_mode)) {
            sayNotALogFile(f.path, S_ISLNK(st.st_mode) ? kLinkFile : kOtherFile);
            continue;
        }
        f.size = static_cast<uint64_t>(st.st_size);
        if (!timeFromLogName(name, prefix, &f.time))
            f.time = static_cast<int64_t>(st.st_mtime);
        found.push_back(std::move(f));
    }
    ::closedir(dir);
    return found;
}

int compareFileTimes(int64_t a, int64_t b)
{
    return a > b ? 1 : -1;
}

size_t olderOfTwo(const std::vector<LogFile>& two)
{
    // Needs at least two entries.
    return compareFileTimes(two[0].time, two[1].time) == 1 ? 1 : 0;
}

std::vector<LogFile> oldestFirst(std::vector<LogFile> files)
{
    std::stable_sort(files.begin(), files.end(), [](const LogFile& a, const LogFile& b) { return a.time < b.time; });
    return files;
}

std::vector<LogFile> removeSurplus(std::vector<LogFile> files, size_t keep)
{
    while (files.size() > keep) {
        // Among equal times min_element picks the first in the list, the same choice as olderOfTwo
        // makes.
        auto oldest = std::min_element(files.begin(), files.end(),
                                       [](const LogFile& a, const LogFile& b) { return a.time < b.time; });
        // Going on would pick the same file again without end. The result can therefore hold more
        // than keep files, and a caller that relies on the limit must check.
        if (!removeLogFile(oldest->path))
            break;
        files.erase(oldest);
    }
    return files;
}

std::vector<LogFile> settleLogFiles(std::vector<LogFile> files, const std::string& folder, const std::string& prefix,
                                    const platform::LocalTime& now)
{
    for (LogFile& f : files) {
        // Files that already hold whole records are not opened at all.
        if (f.size % kRecordSize == 0)
            continue;
        const int fd = openLogFile(f.path, O_RDWR);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0) {
            // Worked out from the size of the open file, as the listed one may be out of date. A
            // file of 40 bytes is cut to 36, two records.
            const off_t whole = st.st_size - st.st_size % static_cast<off_t>(kRecordSize);
            if (whole == st.st_size || ::ftruncate(fd, whole) == 0)
                f.size = static_cast<uint64_t>(whole);
        }
        ::close(fd);
    }

    const int64_t nowSeconds = secondsFromLocal(now);
    // The pointers stay valid because files is neither grown nor reordered below.
    std::vector<LogFile*> future;
    int64_t latestPast = std::numeric_limits<int64_t>::min();
    // Covers all files before any time is changed. If a rename fails, the file gets earliest -
    // count + k: with an earliest time of 500 and two future files that is 498 or 499, below all
    // the others and still in order.
    int64_t earliest = std::numeric_limits<int64_t>::max();
    for (LogFile& f : files) {
        earliest = std::min(earliest, f.time);
        if (f.time > nowSeconds)
            future.push_back(&f);
        else
            latestPast = std::max(latestPast, f.time);
    }
    std::stable_sort(future.begin(), future.end(),
                     [](const LogFile* a, const LogFile* b) { return a->time < b->time; });
    const auto count = static_cast<int64_t>(future.size());
    for (int64_t k = 0; k < count; ++k) {
        LogFile& f = *future[static_cast<size_t>(k)];
        // The last future file gets now and the ones before it a second less each: three files at
        // now = 1000 get 998, 999 and 1000. If another file is dated 999, the next line moves them
        // to 1000, 1001 and 1002, since coming after the other files takes precedence.
        int64_t at = nowSeconds - (count - 1 - k);
        if (latestPast != std::numeric_limits<int64_t>::min())
            at = std::max(at, latestPast + 1 + k);
        const std::string name = prefix + dateTimeNamePart(localFromSeconds(at)) + ".DAT";
        if (renameLogFile(folder, f.name, name)) {
            f.name = name;
            f.path = folder + "/" + name;
            f.time = at;
        } else {
            // The name is kept; for this write the file counts as the oldest, so it is
            // the first to go.
            f.time = earliest - count + k;
        }
    }
    return files;
}

LogFile createLogFile(const std::string& folder, const std::string& prefix, const platform::LocalTime& now,
                      const std::vector<LogFile>& existing)
{
    int64_t at = secondsFromLocal(now);
    // With now = 1000 and an existing file dated 1005, the new one starts at 1006, so it sorts as
    // the newest even when the clock is behind.
    for (const LogFile& f : existing)
        at = std::max(at, f.time + 1);
    for (int attempt = 0; attempt < 60; ++attempt, ++at) {
        LogFile f;
        f.name = prefix + dateTimeNamePart(localFromSeconds(at)) + ".DAT";
        f.path = folder + "/" + f.name;
        f.time = at;
        // O_EXCL makes the check for a free name and the creation one step, so an existing file is
        // never opened here.
        const int fd = openLogFile(f.path, O_WRONLY | O_CREAT | O_EXCL);
        if (fd >= 0) {
            ::close(fd);
            // A cut must not take the new file away again, nor bring back the one it replaced.
            platform::syncFolder(folder);
            return f;
        }
        // Only a taken name is worth another second; other errors would not go away with a new
        // name.
        if (errno != EEXIST)
            break;
    }
    return LogFile{};
}

bool appendRecord(const std::string& path, const LogRecord& record)
{
    // Opened without O_CREAT, so a file that has gone makes the append fail instead of coming back
    // under its old name.
    const int fd = openLogFile(path, O_RDWR);
    if (fd < 0)
        return false;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    off_t end = st.st_size - st.st_size % static_cast<off_t>(kRecordSize);
    // Without this cut the new record would start off the 18-byte grid, and readers counting from
    // the start would see shifted values.
    if (ok && end != st.st_size)
        ok = ::ftruncate(fd, end) == 0;
    if (ok) {
        ok = ::lseek(fd, end, SEEK_SET) == end && platform::writeAll(fd, record.bytes.data(), kRecordSize);
        // A record that did not fit (a full disk) leaves no torn tail behind.
        if (!ok)
            (void)::ftruncate(fd, end);
    }
    ::close(fd);
    if (ok)
        noteLogWritten(path);
    return ok;
}

bool readRecords(const std::string& path, uint64_t first, uint64_t count, uint8_t* out)
{
    if (count == 0)
        return true;
    const int fd = openLogFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    const size_t want = static_cast<size_t>(count * kRecordSize);
    size_t done = 0;
    off_t at = static_cast<off_t>(first * kRecordSize);
    while (done < want) {
        // pread may return less than asked, so the loop goes on from done. A return of 0 is the
        // end of the file: the result is then false, and out may be partly filled.
        const ssize_t n = ::pread(fd, out + done, want - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    return done == want;
}

void makeFolder(const std::string& hostDir)
{
    // The open call does the creating; the descriptor itself is not needed and is closed at once.
    const int fd = openLogFolder(hostDir, true);
    if (fd >= 0)
        ::close(fd);
}

} // namespace logs
