/*
 * Log files and folders are opened, removed and renamed here relative to a folder descriptor.
 * belowRoot first splits the path into components below the volume root, and walk opens the folder
 * from that root; the file functions then work on the last component and close the descriptor
 * again. Failures come back as -1 with errno set, or as false. A link or a wrong file type is also
 * reported through sayNotALogFile, whose set of reported paths is the one state kept between
 * calls.
 */
#include "logs/LogOpen.h"

#include "platform/SafeFile.h"
#include "platform/VolumeRoot.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace logs {

namespace {

// The components of a path below the volume root; false for a path outside it (or one
// that climbs with "..").
bool belowRoot(const std::string& path, std::vector<std::string>* parts)
{
    const std::string& root = platform::volumeRoot();
    // The slash test keeps siblings apart: with root "/vol", "/volume/a" shares the prefix but
    // fails at its fifth character. The root itself fails too, with or without a trailing slash.
    if (root.empty() || path.size() <= root.size() + 1 || path.compare(0, root.size(), root) != 0 ||
        path[root.size()] != '/')
        return false;
    parts->clear();
    size_t at = root.size() + 1;
    while (at <= path.size()) {
        // For the last component find gives npos, which min turns into the path's length; at then
        // passes the end and the loop stops.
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

std::string relativeOf(const std::vector<std::string>& parts, size_t n)
{
    std::string relative;
    for (size_t i = 0; i < n; ++i)
        relative += (i ? "/" : "") + parts[i];
    return relative;
}

// The folder of the first n components, each entered without following a link.
int walk(const std::vector<std::string>& parts, size_t n, bool create, platform::Refusal* seen = nullptr)
{
    platform::Refusal own;
    platform::Refusal& refusal = seen ? *seen : own;
    const int fd = platform::openFolderUnderRoot(platform::volumeRoot(), relativeOf(parts, n), create, nullptr,
                                                 &refusal);
    if (fd >= 0)
        return fd;
    int err = refusal.error;
    if (refusal.isLink()) {
        sayNotALogFile(refusal.path, "is a symbolic link, not a log folder");
        err = ELOOP;
    } else if (err == ENOTDIR && refusal.path != platform::volumeRoot()) {
        sayNotALogFile(refusal.path, "is no folder");
    }
    // Set last, because printing a message may change errno, and removeLogFile reads it to
    // recognise a missing folder.
    errno = err;
    return -1;
}

} // namespace

int openLogFile(const std::string& hostPathName, int flags, mode_t mode, platform::Refusal* seen)
{
    platform::Refusal own;
    platform::Refusal& refusal = seen ? *seen : own;
    std::vector<std::string> parts;
    if (!belowRoot(hostPathName, &parts)) {
        refusal = platform::Refusal{hostPathName, EXDEV};
        errno = EXDEV;
        return -1;
    }
    // belowRoot never succeeds with an empty list, so size() - 1 cannot wrap.
    const int dir = walk(parts, parts.size() - 1, false, &refusal);
    if (dir < 0)
        return -1;
    refusal.path = hostPathName;
    const int fd = platform::openFileAt(dir, parts.back(), flags, mode, &refusal);
    ::close(dir);
    if (fd >= 0)
        return fd;
    // Taken from refusal, not errno, which close(dir) may have changed.
    int err = refusal.error;
    if (refusal.notRegular) {
        sayNotALogFile(hostPathName, kOtherFile);
    } else if (refusal.isLink()) {
        sayNotALogFile(hostPathName, kLinkFile);
        err = ELOOP;
    }
    errno = err;
    return -1;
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
    // A missing parent folder means there is no file to remove, so that counts as success; a link
    // on the way gives ELOOP and false.
    if (dir < 0)
        return errno == ENOENT;
    mode_t found = 0;
    const bool gone = platform::removeFileAt(dir, parts.back(), &found);
    if (found != 0)
        sayNotALogFile(hostPathName, S_ISLNK(found) ? kLinkFile : kOtherFile);
    ::close(dir);
    return gone;
}

bool renameLogFile(const std::string& folder, const std::string& from, const std::string& to)
{
    // One descriptor serves both names. The volume root itself is refused as a folder here, and a
    // missing folder is not created.
    const int dir = openLogFolder(folder, false);
    if (dir < 0)
        return false;
    const bool ok = platform::renameFileAt(dir, from, to);
    ::close(dir);
    return ok;
}

void sayNotALogFile(const std::string& hostPathName, const char* what)
{
    static std::mutex lock;
    static std::set<std::string> said;
    const std::lock_guard<std::mutex> hold(lock);
    // Keyed by path alone: a path already reported as a link stays silent if something else sits
    // there later. The lock covers the output too, so two threads cannot both report one path.
    if (!said.insert(hostPathName).second)
        return;
    std::fprintf(stderr, "TervelDryer: %s %s; left alone\n", hostPathName.c_str(), what);
}

} // namespace logs
