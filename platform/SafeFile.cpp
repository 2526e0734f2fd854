/*
 * Opens, reads, replaces, renames and removes regular files, refusing a link at the final name and
 * not waiting on a pipe. Paths below a root are walked one folder at a time, each opened relative
 * to the descriptor of the one before, and the last name is then handled relative to that folder.
 * The functions that open a file check the opened descriptor with fstat, so the verdict holds for
 * what was really opened even if the name changes meanwhile. Failures return -1, false or a
 * status, with a readable reason in `why` and, for the opening functions under a root, details in
 * a Refusal. A returned descriptor belongs to the caller.
 */
#include "platform/SafeFile.h"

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

// Callers that want no message pass null.
void say(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

// Empty pieces are dropped: "/a//b/" gives "a" and "b", so a leading slash still means a name
// below the root.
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

// ".." would climb out of the folder reached so far, and "." names no entry of its own.
bool validName(const std::string& name) { return name != "." && name != ".."; }

// What lies at `name` in `dirFd` when an open refused it (for the message).
std::string describeAt(int dirFd, const std::string& name, int openErrno)
{
    struct stat st {};
    // For a regular file or a folder the kind explains nothing, so the text of the open's error is
    // given instead.
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode) &&
        !S_ISDIR(st.st_mode))
        return kindOf(st.st_mode);
    return std::strerror(openErrno);
}

// Splits "a/b/c" into the folder "a/b" and the name "c".
bool splitLast(const std::string& relative, std::string* folder, std::string* name)
{
    // Just the last name is checked here; those before it are checked when openFolderUnderRoot
    // walks them. A lone "c" leaves the folder empty, which stands for the root itself.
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

// A write may take fewer bytes than asked, so it goes on from where the last one stopped. An
// interrupted call is repeated; a write that takes nothing counts as failure, which keeps the loop
// from spinning.
bool writeAll(int fd, const void* bytes, size_t size)
{
    const char* data = static_cast<const char*>(bytes);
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

std::string kindOfFile(mode_t mode) { return kindOf(mode); }

// O_NOFOLLOW concerns the last name alone; links among the folders before it are followed. On
// success `st`, when given, holds the fstat result of the open file.
int openForReading(const std::string& path, std::string* why, struct stat* st, bool* missing)
{
    if (missing)
        *missing = false;
    // O_NONBLOCK: opening a pipe for reading returns at once instead of waiting for a
    // writer; the fstat below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // Copied first, because the lstat below may overwrite errno.
        const int e = errno;
        // ENOTDIR means that a part of the path before the last name is no folder, so the file
        // cannot exist either.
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
        // Any refusal other than a missing path gets this status, an open denied for lack of
        // permission included; `why` tells them apart.
        r.status = missing ? FileRead::Status::missing : FileRead::Status::notRegular;
        return r;
    }
    return readOpenedFile(fd, limit);
}

// Takes over the descriptor and closes it on success and failure alike. `size` is the file's full
// size even when the limit cuts the bytes: 100000 bytes read with a limit of 65536 give 65536
// bytes and a size of 100000, so a caller can notice the cut.
FileRead readOpenedFile(int fd, size_t limit)
{
    FileRead r;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        r.status = FileRead::Status::failed;
        r.why = "cannot be read";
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
        // A read that broke off half-way hands out no partial contents.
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
    // Later refusals of the same path stay silent. The cap bounds the memory of the set: after
    // 1000 different paths nothing more is reported.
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

// The root may itself be a link, but a link at any name below it ends the walk. An empty
// `relative` gives the root folder. With `create`, missing folders are made on the way, and those
// already made stay if a later step fails.
int openFolderUnderRoot(const std::string& root, const std::string& relative, bool create, std::string* why,
                        Refusal* refusal)
{
    Refusal own;
    if (!refusal)
        refusal = &own;
    *refusal = Refusal{};
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        refusal->path = root;
        refusal->error = errno;
        say(why, root + ": " + std::strerror(errno));
        return -1;
    }
    std::string walked = root;
    for (const std::string& name : namesOf(relative)) {
        if (!validName(name)) {
            ::close(fd);
            refusal->path = walked + "/" + name;
            refusal->error = EINVAL;
            say(why, walked + "/" + name + ": not a name under the root");
            return -1;
        }
        walked += "/" + name;
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && create) {
            const bool made = ::mkdirat(fd, name.c_str(), 0755) == 0;
            if (made)
                (void)::fsync(fd); // the new folder survives a power cut, with what goes in it
            // EEXIST means someone else made the name after the first open; the second open
            // decides whether it is a folder.
            if (made || errno == EEXIST)
                next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            // Copied before fstatat and close can change errno.
            const int e = errno;
            struct stat st {};
            refusal->path = walked;
            refusal->error = e;
            if (::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                refusal->found = st.st_mode;
            say(why, walked + " is " + (e == ELOOP || e == ENOTDIR ? describeAt(fd, name, e) : std::strerror(e)));
            ::close(fd);
            return -1;
        }
        ::close(fd);
        // The parent is closed once its child is open, so the walk holds one folder between steps,
        // however deep the path.
        fd = next;
    }
    return fd;
}

int openFileAt(int dirFd, const std::string& name, int flags, mode_t mode, Refusal* refusal)
{
    Refusal own;
    if (!refusal)
        refusal = &own;
    // The fields are reset one by one because `path` is left to the caller, who knows the full
    // name.
    refusal->error = 0;
    refusal->found = 0;
    refusal->notRegular = false;
    // O_NONBLOCK: a pipe fails (or opens) at once instead of waiting for its other end;
    // the fstat below then refuses it.
    const int fd = ::openat(dirFd, name.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    struct stat st {};
    if (fd < 0) {
        refusal->error = errno;
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            refusal->found = st.st_mode;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        refusal->error = EINVAL;
        refusal->found = st.st_mode;
        refusal->notRegular = true;
        ::close(fd);
        return -1;
    }
    // O_NONBLOCK was added for the open alone; unless the caller asked for it, the descriptor goes
    // back to ordinary blocking mode.
    if (!(flags & O_NONBLOCK))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int openForWritingUnderRoot(const std::string& root, const std::string& relative, int flags, mode_t mode,
                            std::string* why, bool createFolders, Refusal* refusal)
{
    Refusal own;
    if (!refusal)
        refusal = &own;
    std::string folder, name;
    if (!splitLast(relative, &folder, &name)) {
        *refusal = Refusal{root + "/" + relative, EINVAL};
        say(why, relative + ": not a file name");
        return -1;
    }
    const int dirFd = openFolderUnderRoot(root, folder, createFolders, why, refusal);
    if (dirFd < 0)
        return -1;
    const int fd = openFileAt(dirFd, name, flags, mode, refusal);
    ::close(dirFd);
    // Set after openFileAt, so it names the file itself rather than a folder on the way.
    refusal->path = root + "/" + relative;
    if (fd < 0) {
        const mode_t found = refusal->found;
        // Opening a pipe for writing with no reader fails with an error that does not mention a
        // pipe; naming the kind found there tells more than the error text.
        const bool odd = found != 0 && !S_ISREG(found) && !S_ISDIR(found);
        say(why, refusal->path + " is " +
                     (refusal->notRegular       ? kindOf(found)
                      : refusal->error == ELOOP ? std::string("a symbolic link")
                      : odd                     ? kindOf(found)
                                                : std::string(std::strerror(refusal->error))));
        return -1;
    }
    return fd;
}

// A name that is already gone counts as removed, also when it disappears between the check and the
// unlink. `found` is written only when something other than a regular file has the name.
bool removeFileAt(int dirFd, const std::string& name, mode_t* found)
{
    struct stat st {};
    if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISREG(st.st_mode)) {
        if (found)
            *found = st.st_mode;
        return false;
    }
    return ::unlinkat(dirFd, name.c_str(), 0) == 0 || errno == ENOENT;
}

// RENAME_NOREPLACE makes the call fail when `to` exists, instead of overwriting it. The folder is
// not synced here.
bool renameFileAt(int dirFd, const std::string& from, const std::string& to)
{
    struct stat st {};
    return ::fstatat(dirFd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
           ::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE) == 0;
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
    // In the same folder as the target, since a rename cannot cross file systems.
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
    // The contents must be on disk before the rename; otherwise a power cut could leave the final
    // name on an empty or partial file.
    bool ok = writeAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    // close stands on the left so that it runs even when the write has failed.
    ok = ::close(fd) == 0 && ok;
    // rename() replaces whatever entry has the name (a link, a pipe) without following it.
    if (ok && ::renameat(dirFd, temporary.c_str(), dirFd, name.c_str()) == 0) {
        ::fsync(dirFd);
        ::close(dirFd);
        return true;
    }
    // Until the rename succeeds the old file is untouched, so a failure costs just the temporary
    // one.
    say(why, root + "/" + relative + ": " + std::strerror(errno));
    ::unlinkat(dirFd, temporary.c_str(), 0);
    ::close(dirFd);
    return false;
}

} // namespace platform
