#pragma once
// The panel's own files that could not be written (a full or failing storage card), so
// that the screen says so: once when a file first fails, again only after a write of
// it succeeded in between. Any thread reports; the user-interface thread takes.
#include <optional>
#include <string>

namespace platform {

enum class StoredFile { longTermLog, shortTermLog, graphLog, history, preferences, language, count };

// A write of `file` succeeded (ok) or failed with `err`. Errors that mean something
// else sits at the name (ELOOP, EINVAL, EXDEV, ENOTDIR, EISDIR) are not the card's.
void reportStoredWrite(StoredFile file, bool ok, int err);

struct StorageNotice {
    StoredFile file;
    int err = 0;
};
// The first failure not yet shown, or nothing.
std::optional<StorageNotice> takeStorageNotice();

// What the operator is told: "Could not write the long-term data log to the panel's
// storage card (No space left on device). ..."
std::string storageNoticeText(const StorageNotice& notice);
constexpr const char* kStorageNoticeCaption = "STORAGE CARD WRITE FAILED";

} // namespace platform
