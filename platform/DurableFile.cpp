/*
 * Syncs a folder to disk through a read-only descriptor, reached by its own path or by that of an
 * entry in it; a failed open or fsync gives false.
 */
#include "platform/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    // "name" gives ".", "/name" gives "/", and "/a/b" gives "/a".
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool syncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool syncFolderOf(const std::string& path) { return syncFolder(folderOf(path)); }

} // namespace platform
