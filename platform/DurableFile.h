#pragma once
// A name made in a folder (a file created, renamed or removed, a folder made) is on
// the disk only once the folder itself is synced: until then a power cut may take a
// new file away again, or bring back an old one. (Replacing a file whole is
// replaceFileUnderRoot, SafeFile.h.)
#include <string>

namespace platform {

// Makes the names in a folder durable (a file created, renamed or removed in it).
// False when the folder could not be synced.
bool syncFolder(const std::string& folder);
// The same for the folder that holds `path`.
bool syncFolderOf(const std::string& path);

} // namespace platform
