/*
 * Short-term records are kept in at most two size-limited files, which together read as one log. A
 * write appends to the newer file or starts another, dropping the older of two when the newer is
 * full. Reads put the files oldest first, choose a window counted back from the newest record and
 * gather it across the file boundary.
 */
#include "logs/ShortTermLog.h"

#include "platform/VolumeRoot.h"

#include "logs/LogOpen.h"

#include <fcntl.h>
#include <unistd.h>

namespace logs {

std::string shortTermFolder()
{
    return platform::storagePath("ShortTermDataLog");
}

// Expects at most two files. A plan that names no file to append to makes the caller create one:
// with no files, with a single full file, or after removing the older of two.
ShortTermPlan planShortTermWrite(const std::vector<LogFile>& files)
{
    ShortTermPlan plan;
    if (files.empty())
        return plan;
    if (files.size() == 1) {
        if (files[0].size < kShortTermFileBytes)
            plan.appendTo = 0;
        return plan;
    }
    // Only the newer file is written: records appended to the older one would read
    // before the newer file's, and a full newer file starts a new one.
    const size_t older = olderOfTwo(files), newer = 1 - older;
    if (files[newer].size < kShortTermFileBytes)
        plan.appendTo = static_cast<int>(newer);
    else
        plan.remove = static_cast<int>(older);
    return plan;
}

bool writeShortTermRecord(const LogRecord& record, const platform::LocalTime& now)
{
    const std::string folder = shortTermFolder();
    makeFolder(folder);
    // A third file (left by a copy or a clock that jumped) would block the log for
    // good: the oldest go, the two newest stay.
    std::vector<LogFile> files =
        removeSurplus(settleLogFiles(findLogFiles(folder, kShortTermPrefix), folder, kShortTermPrefix, now), 2);
    // Surplus files that could not be removed end the write here, since the plan compares only
    // two.
    if (files.size() > 2)
        return false;
    const ShortTermPlan plan = planShortTermWrite(files);
    if (plan.appendTo >= 0)
        return appendRecord(files[static_cast<size_t>(plan.appendTo)].path, record);
    if (plan.remove >= 0) {
        removeLogFile(files[static_cast<size_t>(plan.remove)].path);
        // Keeps the list in step with the folder before it goes to createLogFile.
        files.erase(files.begin() + plan.remove);
    }
    const LogFile created = createLogFile(folder, kShortTermPrefix, now, files);
    return !created.path.empty() && appendRecord(created.path, record);
}

std::vector<LogFile> shortTermFiles()
{
    return oldestFirst(removeSurplus(findLogFiles(shortTermFolder(), kShortTermPrefix), 2));
}

int shortTermRecordCount() { return shortTermRecordCount(shortTermFiles()); }

int shortTermRecordCount(const std::vector<LogFile>& files)
{
    uint64_t total = 0;
    for (const LogFile& f : files)
        total += f.records();
    // Compared at 64 bits before narrowing, so a large total cannot overflow int.
    return total > static_cast<uint64_t>(kShortTermMaxCount) ? kShortTermMaxCount : static_cast<int>(total);
}

// skip counts back from the newest record. With total 1000, count 288 and skip 100, the window
// starts at 612 and takes 288. With total 300 it would start before the log, so it stops at 0 and
// still takes 288; with total 200 all 200 are taken.
void shortTermWindow(uint64_t total, int count, int skip, uint64_t* first, uint64_t* taken)
{
    // A negative value would become huge when cast to unsigned, so it counts as 0.
    const auto c = static_cast<uint64_t>(count < 0 ? 0 : count);
    const auto s = static_cast<uint64_t>(skip < 0 ? 0 : skip);
    if (total <= c) {
        *first = 0;
        *taken = total;
    } else if (total <= s + c) {
        *first = 0;
        *taken = c;
    } else {
        *first = total - s - c;
        *taken = c;
    }
}

int readShortTermRecords(int count, LogRecord* out, int skip)
{
    return readShortTermRecords(shortTermFiles(), count, out, skip);
}

// files must be oldest first and out must have room for count records. On an error code, out may
// already hold records from an earlier file.
int readShortTermRecords(const std::vector<LogFile>& files, int count, LogRecord* out, int skip)
{
    if (files.empty() || count <= 0)
        return 0;
    uint64_t total = 0;
    for (const LogFile& f : files)
        total += f.records();
    uint64_t first = 0, taken = 0;
    shortTermWindow(total, count, skip, &first, &taken);

    // The window of the joined log, file by file.
    uint64_t base = 0;
    int read = 0;
    for (const LogFile& f : files) {
        const uint64_t n = f.records();
        // Overlap of the window with this file. For files of 500 and 300 records and a window of
        // 200 from 450, the first gives 450 to 500; the second, with base 500, gives its own
        // records 0 to 150.
        const uint64_t from = std::max(first, base), to = std::min(first + taken, base + n);
        if (from < to) {
            std::vector<uint8_t> bytes((to - from) * kRecordSize);
            // Opened only to tell a failed open from a failed read; readRecords works from the
            // path.
            const int fd = openLogFile(f.path, O_RDONLY);
            if (fd < 0)
                return kReadOpenFailed;
            ::close(fd);
            if (!readRecords(f.path, from - base, to - from, bytes.data()))
                return kReadFailed;
            for (uint64_t i = 0; i < to - from; ++i)
                std::copy_n(bytes.data() + i * kRecordSize, kRecordSize, out[read + static_cast<int>(i)].bytes.data());
            read += static_cast<int>(to - from);
        }
        base += n;
    }
    return read;
}

void clearShortTermLog()
{
    // Takes each file found, without the two-file limit used for reading.
    for (const LogFile& f : findLogFiles(shortTermFolder(), kShortTermPrefix))
        removeLogFile(f.path);
}

} // namespace logs
