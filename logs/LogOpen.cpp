#include "LogOpen.h"

#include "VolumeRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logs {

namespace {

// The components of a path below the volume root; false for a path outside it (or one
// that climbs with "..").
bool belowRoot(const std::string& path, std::vector<std::string>* parts)
{
    const std::string& root = platform::volumeRoot();
    if (root.empty() || path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
        path[root.size()] != '/')
        return false;
    parts->clear();
    size_t at = root.size() + 1;
    while (at <= path.size()) {
        const size_t end = std::min(path.find('/', at), path.size());
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return false;
        parts->push_back(std::move(part));
    }
    return !parts->empty();
}

std::string pathOfFirst(const std::vector<std::string>& parts, size_t n)
{
    std::string path = platform::volumeRoot();
    for (size_t i = 0; i < n; ++i)
        path += "/" + parts[i];
    return path;
}

// Why `name` in `dir` could not be taken as what was wanted, said once; the errno to
// report.
int refusal(int dir, const std::string& name, const std::string& path, int err, const char* link)
{
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return err;
    if (S_ISLNK(st.st_mode)) {
        sayNotALogFile(path, link);
        return ELOOP;
    }
    return err;
}

// The folder of the first n components, each entered without following a link.
int walk(const std::vector<std::string>& parts, size_t n, bool create)
{
    int fd = ::open(platform::volumeRoot().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (size_t i = 0; i < n && fd >= 0; ++i) {
        // A new folder is made durable at once, with the logs to come in it.
        if (create && ::mkdirat(fd, parts[i].c_str(), 0755) == 0)
            (void)::fsync(fd);
        const int next = ::openat(fd, parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int err =
                refusal(fd, parts[i], pathOfFirst(parts, i + 1), errno, "is a symbolic link, not a log folder");
            if (err == ENOTDIR)
                sayNotALogFile(pathOfFirst(parts, i + 1), "is no folder");
            ::close(fd);
            errno = err;
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

} // namespace

int openLogFile(const std::string& hostPathName, int flags, mode_t mode)
{
    std::vector<std::string> parts;
    if (!belowRoot(hostPathName, &parts)) {
        errno = EXDEV;
        return -1;
    }
    const int dir = walk(parts, parts.size() - 1, false);
    if (dir < 0)
        return -1;
    const std::string& name = parts.back();
    const int fd = ::openat(dir, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        const int err = refusal(dir, name, hostPathName, errno, kLinkFile);
        ::close(dir);
        errno = err;
        return -1;
    }
    ::close(dir);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        sayNotALogFile(hostPathName, kOtherFile);
        errno = EINVAL;
        return -1;
    }
    if (!(flags & O_NONBLOCK))
        (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int openLogFolder(const std::string& hostDir, bool create)
{
    std::vector<std::string> parts;
    if (!belowRoot(hostDir, &parts)) {
        errno = EXDEV;
        return -1;
    }
    return walk(parts, parts.size(), create);
}

bool removeLogFile(const std::string& hostPathName)
{
    std::vector<std::string> parts;
    if (!belowRoot(hostPathName, &parts))
        return false;
    const int dir = walk(parts, parts.size() - 1, false);
    if (dir < 0)
        return errno == ENOENT;
    const std::string& name = parts.back();
    struct stat st {};
    bool gone = false;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        gone = errno == ENOENT;
    } else if (!S_ISREG(st.st_mode)) {
        sayNotALogFile(hostPathName, S_ISLNK(st.st_mode) ? kLinkFile : kOtherFile);
    } else {
        gone = ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
    }
    ::close(dir);
    return gone;
}

bool renameLogFile(const std::string& folder, const std::string& from, const std::string& to)
{
    const int dir = openLogFolder(folder, false);
    if (dir < 0)
        return false;
    struct stat st {};
    bool ok = ::fstatat(dir, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
              ::renameat2(dir, from.c_str(), dir, to.c_str(), RENAME_NOREPLACE) == 0;
    ::close(dir);
    return ok;
}

void sayNotALogFile(const std::string& hostPathName, const char* what)
{
    static std::mutex lock;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> hold(lock);
    if (!said.insert(hostPathName).second)
        return;
    std::fprintf(stderr, "TervelDryer: %s %s; left alone\n", hostPathName.c_str(), what);
}

} // namespace logs
