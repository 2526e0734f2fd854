#include "logs/LogSync.h"

#include "platform/DurableFile.h"
#include "logs/GraphLog.h"
#include "logs/LongTermLog.h"
#include "platform/StorageTrouble.h"

#include <cerrno>

#include <map>
#include <set>

#include <fcntl.h>
#include <unistd.h>

namespace logs {

namespace {

struct SyncState {
    int64_t now = 0;
    std::map<std::string, int64_t> unsyncedSince; // path -> second of its oldest unsynced record
    std::set<std::string> folderSynced;           // a file's first sync also makes its name durable
};

SyncState& state()
{
    static SyncState s; // user-interface thread only, like every log writer
    return s;
}

platform::StoredFile logOf(const std::string& path)
{
    if (path == longTermPath())
        return platform::StoredFile::longTermLog;
    return path.rfind(graphFolder(), 0) == 0 ? platform::StoredFile::graphLog : platform::StoredFile::shortTermLog;
}

void syncFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // A failed sync may have lost records the kernel held: the screen says so.
    if (::fdatasync(fd) != 0)
        platform::reportStoredWrite(logOf(path), false, errno);
    ::close(fd);
    if (state().folderSynced.insert(path).second)
        platform::syncFolderOf(path);
}

} // namespace

void noteLogWritten(const std::string& path)
{
    state().unsyncedSince.emplace(path, state().now);
}

void syncDueLogs(int64_t panelSecond)
{
    SyncState& s = state();
    s.now = panelSecond;
    bool due = false;
    for (const auto& [path, since] : s.unsyncedSince)
        // A clock set back counts as due: the record's age is no longer known.
        due = due || panelSecond - since >= kLogSyncSeconds || panelSecond < since;
    // All together, so the logs of one second share the file system's commit.
    if (due)
        syncAllLogs();
}

void syncAllLogs()
{
    SyncState& s = state();
    for (const auto& entry : s.unsyncedSince)
        syncFile(entry.first);
    s.unsyncedSince.clear();
}

} // namespace logs
