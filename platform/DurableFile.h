#pragma once
// Writing a small file so that a power cut at any moment leaves either the old file or
// the new one, whole, and the new one for good once the call returned: a temporary
// file beside it, synced, renamed over it, and the folder synced.
#include <string>
#include <string_view>

#include <sys/types.h>

namespace platform {

// Replaces (or creates) the file at `path` with `bytes`. False when it could not; the
// old file is then untouched. A symbolic link at `path` is replaced, never followed.
bool replaceFileDurably(const std::string& path, std::string_view bytes, mode_t mode = 0644);

// Makes the names in a folder durable (a file created, renamed or removed in it).
// False when the folder could not be synced.
bool syncFolder(const std::string& folder);
// The same for the folder that holds `path`.
bool syncFolderOf(const std::string& path);

} // namespace platform
