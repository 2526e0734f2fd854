#include "SafeFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

std::string kindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

void say(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

std::vector<std::string> namesOf(const std::string& relative)
{
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= relative.size()) {
        const size_t slash = relative.find('/', start);
        const size_t end = slash == std::string::npos ? relative.size() : slash;
        if (end > start)
            names.push_back(relative.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return names;
}

bool validName(const std::string& name) { return name != "." && name != ".."; }

// What lies at `name` in `dirFd` when an open refused it (for the message).
std::string describeAt(int dirFd, const std::string& name, int openErrno)
{
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode))
        return kindOf(st.st_mode);
    return std::strerror(openErrno);
}

bool writeAll(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Splits "a/b/c" into the folder "a/b" and the name "c".
bool splitLast(const std::string& relative, std::string* folder, std::string* name)
{
    std::vector<std::string> names = namesOf(relative);
    if (names.empty() || !validName(names.back()))
        return false;
    *name = names.back();
    names.pop_back();
    folder->clear();
    for (const std::string& n : names)
        *folder += (folder->empty() ? "" : "/") + n;
    return true;
}

} // namespace

int openForReading(const std::string& path, std::string* why, struct stat* st, bool* missing)
{
    if (missing)
        *missing = false;
    // O_NONBLOCK: opening a pipe for reading returns at once instead of waiting for a
    // writer; the fstat below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) {
            if (missing)
                *missing = true;
            say(why, "missing");
        } else if (e == ELOOP) {
            say(why, "a symbolic link");
        } else {
            struct stat lst {};
            say(why, ::lstat(path.c_str(), &lst) == 0 && !S_ISREG(lst.st_mode) ? kindOf(lst.st_mode)
                                                                                 : std::strerror(e));
        }
        return -1;
    }
    struct stat own {};
    if (!st)
        st = &own;
    if (::fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        say(why, kindOf(st->st_mode));
        ::close(fd);
        return -1;
    }
    return fd;
}

FileRead readRegularFile(const std::string& path, size_t limit)
{
    FileRead r;
    struct stat st {};
    bool missing = false;
    const int fd = openForReading(path, &r.why, &st, &missing);
    if (fd < 0) {
        r.status = missing ? FileRead::Status::missing : FileRead::Status::notRegular;
        return r;
    }
    r.size = static_cast<uint64_t>(st.st_size);
    r.mtime = st.st_mtim;
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(r.size, limit));
    r.bytes.resize(wanted);
    size_t got = 0;
    bool failed = false;
    while (got < wanted) {
        const ssize_t n = ::read(fd, r.bytes.data() + got, wanted - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    // A file that shrank meanwhile gives only what was actually read.
    r.bytes.resize(got);
    if (failed) {
        r.status = FileRead::Status::failed;
        r.why = "cannot be read";
        r.bytes.clear();
        return r;
    }
    r.status = FileRead::Status::ok;
    return r;
}

void reportNotRegularOnce(const std::string& path, const std::string& why)
{
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    if (reported.size() < 1000 && reported.insert(path).second)
        std::fprintf(stderr, "TervelDryer: %s is %s, not a file; it is treated as missing\n", path.c_str(),
                     why.c_str());
}

FileRead readRegularFileReporting(const std::string& path, size_t limit)
{
    FileRead r = readRegularFile(path, limit);
    if (r.status == FileRead::Status::notRegular)
        reportNotRegularOnce(path, r.why);
    return r;
}

int openFolderUnderRoot(const std::string& root, const std::string& relative, bool create, std::string* why)
{
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        say(why, root + ": " + std::strerror(errno));
        return -1;
    }
    std::string walked = root;
    for (const std::string& name : namesOf(relative)) {
        if (!validName(name)) {
            ::close(fd);
            say(why, walked + "/" + name + ": not a name under the root");
            return -1;
        }
        walked += "/" + name;
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            const bool made = ::mkdirat(fd, name.c_str(), 0755) == 0;
            if (made)
                (void)::fsync(fd); // the new folder survives a power cut, with what goes in it
            if (made || errno == EEXIST)
                next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            const int e = errno;
            say(why, walked + " is " + (e == ELOOP || e == ENOTDIR ? describeAt(fd, name, e) : std::strerror(e)));
            ::close(fd);
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

int openForWritingUnderRoot(const std::string& root, const std::string& relative, int flags, mode_t mode,
                            std::string* why, bool createFolders)
{
    std::string folder, name;
    if (!splitLast(relative, &folder, &name)) {
        say(why, relative + ": not a file name");
        return -1;
    }
    const int dirFd = openFolderUnderRoot(root, folder, createFolders, why);
    if (dirFd < 0)
        return -1;
    // O_NONBLOCK: a pipe without a reader fails at once instead of waiting for one.
    const int fd = ::openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    const int e = errno;
    std::string kind;
    if (fd < 0)
        kind = describeAt(dirFd, name, e);
    ::close(dirFd);
    const std::string path = root + "/" + relative;
    if (fd < 0) {
        say(why, path + " is " + (e == ELOOP ? std::string("a symbolic link") : kind));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        say(why, path + " is " + kindOf(st.st_mode));
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool replaceFileUnderRoot(const std::string& root, const std::string& relative, const std::string& bytes,
                          std::string* why, bool createFolders)
{
    std::string folder, name;
    if (!splitLast(relative, &folder, &name)) {
        say(why, relative + ": not a file name");
        return false;
    }
    const int dirFd = openFolderUnderRoot(root, folder, createFolders, why);
    if (dirFd < 0)
        return false;
    const std::string temporary = name + ".new";
    // A leftover of a cut write (or anything planted under that name) goes first; only
    // the name is removed, never what a link points to.
    ::unlinkat(dirFd, temporary.c_str(), 0);
    const int fd = ::openat(dirFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        say(why, root + "/" + relative + ".new: " + std::strerror(errno));
        ::close(dirFd);
        return false;
    }
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // rename() replaces whatever entry has the name (a link, a pipe) without following it.
    if (ok && ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0) {
        ::fsync(dirFd);
        ::close(dirFd);
        return true;
    }
    say(why, root + "/" + relative + ": " + std::strerror(errno));
    ::unlinkat(dirFd, temporary.c_str(), 0);
    ::close(dirFd);
    return false;
}

} // namespace platform
