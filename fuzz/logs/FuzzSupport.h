#pragma once
// One volume root for the whole run (in memory where possible); the log folder is
// emptied per input rather than removed and made again, which cost more than most of
// the code under test.
#include "fuzz/FuzzFiles.h"
#include "platform/VolumeRoot.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace logfuzz {

namespace fs = std::filesystem;

inline const fs::path& root()
{
    static const fs::path r = [] {
        std::string pattern = fs::is_directory("/dev/shm") ? "/dev/shm/logs-fuzz-XXXXXX" : "/tmp/logs-fuzz-XXXXXX";
        fs::path p = ::mkdtemp(pattern.data());
        platform::setVolumeRoot(p.string());
        return p;
    }();
    return r;
}

using fuzzfiles::emptyFolder;
using fuzzfiles::writeFile;

// "Hard Disk" holding only `folder`, empty: the same state for every input.
inline fs::path freshFolder(const char* folder)
{
    const fs::path disk = root() / "Hard Disk";
    const fs::path dir = disk / folder;
    emptyFolder(disk, folder);
    emptyFolder(dir);
    ::mkdir(disk.c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    return dir;
}

} // namespace logfuzz
