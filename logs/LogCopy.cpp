/*
 * Copies the long-term log to the USB stick through a temporary file in the target's folder.
 * Blocks are written, flushed and closed, then both files are opened again and compared, and the
 * rename to the target comes last. Errors on the stick's side become a StickFailure, while a
 * source that cannot be opened or read during the copying leaves it at none.
 */
#include "logs/LogCopy.h"

#include "logs/LogFiles.h"
#include "logs/LogOpen.h"
#include "logs/LongTermLog.h"
#include "logs/UsbStick.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logs {

namespace {

// Owns one descriptor and closes it at the end of its scope. Copying is deleted because two owners
// would close the same number twice. A failed open may be held too: ok() is then false and closing
// does nothing.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    bool close()
    {
        if (fd_ < 0)
            return true;
        // The result matters for a written file, since a late write error may only show here.
        // Setting fd_ to -1 afterwards makes the destructor's second call harmless.
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

// Repeats a read that a signal interrupted. The result may be shorter than n; 0 is the end of the
// file and -1 an error with errno set.
ssize_t readSome(int fd, char* buf, size_t n)
{
    for (;;) {
        const ssize_t got = ::read(fd, buf, n);
        if (got < 0 && errno == EINTR)
            continue;
        return got;
    }
}

bool writeAll(int fd, const char* bytes, size_t n)
{
    while (n > 0) {
        const ssize_t done = ::write(fd, bytes, n);
        if (done < 0 && errno == EINTR)
            continue;
        // A write that takes nothing sets no errno, so one is supplied here; copyVerified reads
        // errno right after a false return.
        if (done <= 0) {
            if (done == 0)
                errno = ENOSPC;
            return false;
        }
        bytes += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// Reads both files to the end and compares them.
bool sameContents(const std::string& a, const std::string& b)
{
    Fd fa(openLogFile(a, O_RDONLY)), fb(::open(b.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fa.ok() || !fb.ok())
        return false;
    std::vector<char> ba(65536), bb(65536);
    for (;;) {
        const ssize_t na = readSome(fa.get(), ba.data(), ba.size());
        if (na < 0)
            return false;
        size_t have = 0;
        // The two reads may return different lengths, so b is read until it matches a's block:
        // 65536 bytes of a may take sixteen reads of 4096 from b. If b ends early it is shorter,
        // and the files differ.
        while (have < static_cast<size_t>(na)) {
            const ssize_t nb = readSome(fb.get(), bb.data() + have, static_cast<size_t>(na) - have);
            if (nb <= 0)
                return false;
            have += static_cast<size_t>(nb);
        }
        if (std::memcmp(ba.data(), bb.data(), static_cast<size_t>(na)) != 0)
            return false;
        // At the end of a, b must end too. One further byte from b means it is longer, although
        // everything compared so far was equal.
        if (na == 0) {
            char extra;
            return readSome(fb.get(), &extra, 1) == 0;
        }
    }
}

std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

} // namespace

std::string stickCopyName(const platform::LocalTime& now)
{
    return "LongTermDataLog" + dateTimeNamePart(now) + ".TXT";
}

bool copyVerified(const std::string& source, const std::string& target, StickFailure* why)
{
    StickFailure unused;
    StickFailure& failure = why ? *why : unused;
    failure = StickFailure::none;
    const std::string folder = folderOf(target);
    const auto failWith = [&](int err) {
        failure = stickFailureOf(err, folder);
        return false;
    };
    struct stat st {};
    // lstat looks at the name itself, so even a link that leads nowhere counts as an existing
    // target. Only ENOENT shows that the name is free.
    if (::lstat(target.c_str(), &st) == 0)
        return failWith(EEXIST);
    if (errno != ENOENT)
        return failWith(errno);
    // Kept in the target's folder so that the final rename stays within one file system and moves
    // no data.
    const std::string temporary = folder + "/.copying-" + target.substr(target.rfind('/') + 1);
    ::unlink(temporary.c_str()); // left by a stick pulled during an earlier copy
    bool ok = false;
    {
        // Never a link's target: only the panel's own log goes to the stick.
        Fd in(openLogFile(source, O_RDONLY));
        if (!in.ok())
            return false; // no log to copy: nothing wrong with the stick
        Fd out(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
        if (!out.ok())
            return failWith(errno);
        std::vector<char> buf(kStickBlockBytes);
        ok = true;
        // Stays 0 when reading the source fails, which below means failing without blaming the
        // stick.
        int err = 0;
        for (;;) {
            const ssize_t n = readSome(in.get(), buf.data(), buf.size());
            if (n < 0) {
                ok = false;
                break;
            }
            if (n == 0)
                break;
            if (!writeAll(out.get(), buf.data(), static_cast<size_t>(n))) {
                err = errno;
                ok = false;
                break;
            }
            stickBlockWritten();
        }
        // Only what reached the stick counts: flush, and a close that fails fails.
        if (ok && ::fsync(out.get()) != 0) {
            err = errno;
            ok = false;
        }
        // close() stands first so that it runs even after an earlier failure; testing ok second
        // keeps the first error in err.
        if (!out.close() && ok) {
            err = errno;
            ok = false;
        }
        if (!ok) {
            ::unlink(temporary.c_str());
            if (err != 0)
                return failWith(err);
            return false;
        }
    }
    if (!sameContents(source, temporary)) {
        ::unlink(temporary.c_str());
        return failWith(EIO);
    }
    // The name is given last, and never over a file that appeared meanwhile.
    if (::lstat(target.c_str(), &st) == 0) {
        ::unlink(temporary.c_str());
        return failWith(EEXIST);
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        // Saved first, because the unlink may overwrite errno.
        const int err = errno;
        ::unlink(temporary.c_str());
        return failWith(err);
    }
    // The new name is an entry in the folder, so the folder is flushed as well as the file.
    Fd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok())
        ::fsync(dir.get());
    return true;
}

CopyResult copyLongTermToStick(const platform::LocalTime& now, std::string* shownName, StickFailure* why)
{
    *shownName = stickCopyName(now);
    return copyVerified(longTermPath(), usbStickPath() + "/" + *shownName, why) ? CopyResult::copied
                                                                               : CopyResult::failed;
}

} // namespace logs
