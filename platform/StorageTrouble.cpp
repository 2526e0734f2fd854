/*
 * Keeps one entry per stored file in a table guarded by a mutex: writers report into it and the
 * screen takes notices out. The first failure is held until a successful write resets the entry,
 * so a run of failures raises one notice. A taken notice is a copy, so its text is built without
 * the lock.
 */
#include "platform/StorageTrouble.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace platform {

namespace {

struct FileState {
    bool failing = false;
    bool shown = false;
    int err = 0;
};

std::mutex troubleMutex;
std::array<FileState, static_cast<size_t>(StoredFile::count)> troubles;

// Indexed by StoredFile, so the order must follow the enum; the assertion below checks only how
// many names there are.
constexpr const char* kFileNames[] = {"long-term data log", "24-hour data log", "graph data log",
                                      "shutdown history",   "preferences",      "language choice"};
static_assert(std::size(kFileNames) == static_cast<size_t>(StoredFile::count));

// What the terminal does about each, in the operator's words.
constexpr const char* kFileRetry[] = {
    "Records are written again as soon as the card takes them.",
    "Records are written again as soon as the card takes them.",
    "Records are written again as soon as the card takes them.",
    "The shutdowns are kept and written as soon as the card takes them.",
    "The setting is in force and is written again every minute until the card takes it.",
    "The language is in force and is written again every minute until the card takes it.",
};

} // namespace

void reportStoredWrite(StoredFile file, bool ok, int err)
{
    // A link, a pipe or a folder sitting where the file belongs is no card that refuses
    // writes: the opener says so on standard error and leaves it alone.
    if (!ok && (err == ELOOP || err == EINVAL || err == EXDEV || err == ENOTDIR || err == EISDIR))
        return;
    std::lock_guard lock(troubleMutex);
    FileState& s = troubles[static_cast<size_t>(file)];
    // A success also drops a failure not yet taken, so one that has already healed is not shown.
    if (ok) {
        s = FileState{};
        return;
    }
    // If ENOSPC is followed by EIO, err stays ENOSPC and shown keeps its value.
    if (!s.failing)
        s = FileState{true, false, err};
}

std::optional<StorageNotice> takeStorageNotice()
{
    std::lock_guard lock(troubleMutex);
    // One notice per call, in enum order: with graphLog and history failing, successive calls give
    // graphLog, history, then nothing.
    for (size_t i = 0; i < troubles.size(); ++i) {
        if (troubles[i].failing && !troubles[i].shown) {
            troubles[i].shown = true;
            return StorageNotice{static_cast<StoredFile>(i), troubles[i].err};
        }
    }
    return std::nullopt;
}

std::string storageNoticeText(const StorageNotice& notice)
{
    const size_t i = static_cast<size_t>(notice.file);
    std::string text = std::string("Could not write the ") + kFileNames[i] + " to the panel's storage card";
    if (notice.err != 0)
        text += std::string(" (") + std::strerror(notice.err) + ")";
    return text + ".\n" + kFileRetry[i];
}

} // namespace platform
