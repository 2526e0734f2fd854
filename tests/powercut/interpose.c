// libpowercut.so: loaded with LD_PRELOAD into a program under test, it records every
// call that changes a file below POWERCUT_ROOT (opens, writes, truncations, syncs,
// renames, links, removals, folders) into POWERCUT_TRACE, so that rebuild.py can
// rebuild what a disk would hold after a power cut at any of those calls. SQLite and Qt
// reach the same C library entry points, so their calls are recorded too.
//
// POWERCUT_FAIL=CLASS:N:ERRNO[:sticky|:every] makes the Nth call of CLASS (write,
// sync, rename, open; counted from 1, only calls below the root) fail with ERRNO (EIO
// or ENOSPC); with "sticky" every later call of that class fails as well, as a full
// card stays full; with "every" each Nth call fails. A failed call changes nothing and
// is recorded with its error.
//
// POWERCUT_PLANT=TEXT plants a fault for the scripts to find: a rename onto a path
// that contains TEXT is done as the careless writer does it, by rewriting the target
// in place (truncate, write, close) and removing the temporary file.
//
// A trace record: the fixed header below, then path1, path2 and data bytes.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

// Stands between a program and the C library, so that file calls pass through wrappers with the
// library's own names. A wrapper passes its call on unchanged when no trace is open or the target
// is not below the root. Otherwise it takes the lock, may make the call fail on purpose, runs the
// real function and appends a record. Opens decide by path and mark the descriptor in a shared
// table; writes, truncations, file syncs and closes then go by that mark. Results and errno reach
// the caller as the real call left them.
enum {
    OP_OPEN = 1,
    OP_CLOSE = 2,
    OP_WRITE = 3,
    OP_TRUNC = 4,
    OP_FSYNC = 5,
    OP_RENAME = 6,
    OP_UNLINK = 7,
    OP_MKDIR = 8,
    OP_RMDIR = 9,
    OP_LINK = 10,
    OP_SYNCALL = 11,
};

#pragma pack(push, 1)
// Packed to 64 bytes with no gaps, so a reader can decode it by fixed positions. The text and data
// that follow carry no terminators, so a reader needs the lengths here to split them and `size` to
// reach the next record.
struct Header {
    uint32_t size; // whole record
    uint8_t op;
    uint8_t pad[3];
    int64_t time_ns;
    int32_t fd;
    // Also holds 1 for an fdatasync and 0 for an fsync in OP_FSYNC, and the class index in a
    // record with op 0, which marks an injected failure.
    int32_t flags; // open flags; for OP_OPEN bit 30 of `created`
    // The file position of a write. In OP_OPEN it carries the permission bits of a newly created
    // file instead, and 0 if the file was there before.
    int64_t offset;
    int64_t length;
    // Ties writes made through a descriptor to names that change later through renames and links.
    // It is -1 if the lookup failed and 0 in records that do not set it.
    int64_t ino;
    // For OP_OPEN: 0 for a file that was already there, 1 for one created under its name, 2 for an
    // unnamed O_TMPFILE file.
    int32_t created;
    int32_t error; // errno of a failed (injected) call, else 0
    // Lengths in bytes of the two paths, not positions; 0 means the record has no such path.
    uint16_t path1;
    uint16_t path2;
    int32_t pid;
};
#pragma pack(pop)

#define MAX_FD 65536

// Held from before the real call until its record is written, so that within a process the trace
// has the order in which the calls took effect. It is not recursive: code that runs under it must
// use the real_ pointers, since a wrapper would wait for the lock for good.
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_once_t once = PTHREAD_ONCE_INIT;
static int traceFd = -1;
static char root[PATH_MAX];
static size_t rootLen;
// Indexed by descriptor number: 1 while the descriptor came from an open below the root. doOpen
// sets it and close clears it.
static unsigned char tracked[MAX_FD];

// The order must match classNames, because the same index selects the name, the counter and
// failClass.
enum { C_WRITE, C_SYNC, C_RENAME, C_OPEN, C_COUNT };
static const char* const classNames[C_COUNT] = {"write", "sync", "rename", "open"};
static long counts[C_COUNT];
static int failClass = -1;
static long failAt;
static int failErrno;
static int failSticky;
static int failEvery;
static char plant[256];

// Declares a pointer with the exact type the system header gives the function, so a call through
// it is checked like a call to the function itself.
#define REAL(name) static __typeof__(name)* real_##name
REAL(open);
REAL(open64);
REAL(openat);
REAL(openat64);
REAL(creat);
REAL(creat64);
REAL(close);
REAL(write);
REAL(pwrite);
REAL(pwrite64);
REAL(writev);
REAL(pwritev);
REAL(ftruncate);
REAL(ftruncate64);
REAL(fsync);
REAL(fdatasync);
REAL(syncfs);
REAL(sync);
REAL(rename);
REAL(renameat);
REAL(renameat2);
REAL(unlink);
REAL(unlinkat);
REAL(remove);
REAL(mkdir);
REAL(mkdirat);
REAL(rmdir);
REAL(link);
REAL(linkat);
REAL(copy_file_range);
REAL(sendfile);
REAL(sendfile64);
static int (*real___open_2)(const char*, int);
static int (*real___open64_2)(const char*, int);
static int (*real___openat_2)(int, const char*, int);
static int (*real___openat64_2)(int, const char*, int);

// RTLD_NEXT continues the search after this library and so finds the C library's function. An
// ordinary lookup would find the wrapper here, which would then call itself.
#define LOAD(name) real_##name = (__typeof__(real_##name))dlsym(RTLD_NEXT, #name)

// Runs once per process, through ensureInit. The pointers are loaded first because opening the
// trace below already needs real_open, real_close and, later, real_writev.
static void init(void)
{
    LOAD(open);
    LOAD(open64);
    LOAD(openat);
    LOAD(openat64);
    LOAD(creat);
    LOAD(creat64);
    LOAD(close);
    LOAD(write);
    LOAD(pwrite);
    LOAD(pwrite64);
    LOAD(writev);
    LOAD(pwritev);
    LOAD(ftruncate);
    LOAD(ftruncate64);
    LOAD(fsync);
    LOAD(fdatasync);
    LOAD(syncfs);
    LOAD(sync);
    LOAD(rename);
    LOAD(renameat);
    LOAD(renameat2);
    LOAD(unlink);
    LOAD(unlinkat);
    LOAD(remove);
    LOAD(mkdir);
    LOAD(mkdirat);
    LOAD(rmdir);
    LOAD(link);
    LOAD(linkat);
    LOAD(copy_file_range);
    LOAD(sendfile);
    LOAD(sendfile64);
    LOAD(__open_2);
    LOAD(__open64_2);
    LOAD(__openat_2);
    LOAD(__openat64_2);
    const char* r = getenv("POWERCUT_ROOT");
    const char* t = getenv("POWERCUT_TRACE");
    // Both variables must be set and not empty. Otherwise traceFd stays -1, active() answers 0 and
    // the wrappers only pass calls on.
    if (r && *r && t && *t) {
        // Links in the root's own path are resolved, because getcwd and /proc/self/fd also report
        // resolved paths and underRoot compares plain text. If it can't be resolved, the text is
        // used as given.
        if (!realpath(r, root))
            snprintf(root, sizeof root, "%s", r);
        rootLen = strlen(root);
        int fd = real_open(t, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (fd >= 0) {
            // Far above the program's own descriptors, so it never meets this one.
            int high = fcntl(fd, F_DUPFD_CLOEXEC, 1000);
            // If no descriptor from 1000 up is to be had, for example under a low limit, the trace
            // keeps the low number it was opened with.
            if (high >= 0) {
                real_close(fd);
                fd = high;
            }
        }
        traceFd = fd;
    }
    const char* f = getenv("POWERCUT_FAIL");
    if (f && *f) {
        char cls[16] = {0}, err[16] = {0}, sticky[16] = {0};
        long n = 0;
        // Three fields are enough, the fourth is optional: "sync:2:EIO" gives cls "sync", n 2, err
        // "EIO" and an empty last word, so only the second sync fails. An unknown class leaves
        // failClass at -1 and nothing is made to fail.
        if (sscanf(f, "%15[a-z]:%ld:%15[A-Z]:%15s", cls, &n, err, sticky) >= 3) {
            for (int c = 0; c < C_COUNT; ++c)
                if (strcmp(cls, classNames[c]) == 0)
                    failClass = c;
            failAt = n;
            // EROFS is accepted as well; any other word in capitals counts as EIO.
            failErrno = strcmp(err, "ENOSPC") == 0 ? ENOSPC : strcmp(err, "EROFS") == 0 ? EROFS : EIO;
            failSticky = strcmp(sticky, "sticky") == 0;
            failEvery = strcmp(sticky, "every") == 0;
        }
    }
    const char* p = getenv("POWERCUT_PLANT");
    if (p)
        snprintf(plant, sizeof plant, "%s", p);
}

static void ensureInit(void) { pthread_once(&once, init); }

static int active(void)
{
    ensureInit();
    return traceFd >= 0;
}

// Lexically normalised absolute path (symbolic links are not followed).
static void absolute(int dirfd, const char* path, char* out)
{
    // The path is joined to its base first and then taken apart. With the working folder /r/data,
    // "../a//./b" becomes "/r/data/../a//./b", the kept parts are r, a and b, and the result is
    // "/r/a/b". `out` must hold PATH_MAX bytes.
    char joined[PATH_MAX * 2];
    if (path[0] == '/') {
        snprintf(joined, sizeof joined, "%s", path);
    } else {
        char base[PATH_MAX] = "";
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                base[0] = 0;
        } else {
            char proc[64];
            snprintf(proc, sizeof proc, "/proc/self/fd/%d", dirfd);
            // The kernel shows the folder behind a descriptor as a link in /proc. readlink adds no
            // terminator, so one byte is kept free and the zero is set by hand; a failed read
            // leaves an empty base.
            ssize_t n = readlink(proc, base, sizeof base - 1);
            base[n > 0 ? n : 0] = 0;
        }
        snprintf(joined, sizeof joined, "%s/%s", base, path);
    }
    // Collapse "//", "/./" and "/x/../".
    char* parts[PATH_MAX / 2];
    int count = 0;
    char* save = NULL;
    for (char* p = strtok_r(joined, "/", &save); p; p = strtok_r(NULL, "/", &save)) {
        if (strcmp(p, ".") == 0 || *p == 0)
            continue;
        if (strcmp(p, "..") == 0) {
            // At the top ".." stays at the top, as the kernel treats it: "/../a" gives "/a".
            if (count > 0)
                --count;
            continue;
        }
        // The parts point into `joined`, which strtok_r has cut up in place, so they are valid
        // only inside this function.
        parts[count++] = p;
    }
    size_t at = 0;
    out[0] = 0;
    for (int i = 0; i < count && at < PATH_MAX - 2; ++i)
        at += (size_t)snprintf(out + at, PATH_MAX - at, "/%s", parts[i]);
    if (count == 0)
        snprintf(out, PATH_MAX, "/");
}

static int underRoot(const char* abs)
{
    // The character after the prefix must end the path or a folder name: with the root /tmp/vol,
    // "/tmp/vol" and "/tmp/vol/a" match but "/tmp/volume" does not. An empty root matches nothing.
    return rootLen > 0 && strncmp(abs, root, rootLen) == 0 && (abs[rootLen] == 0 || abs[rootLen] == '/');
}

static int64_t now(void)
{
    struct timespec ts;
    // The monotonic clock does not jump when the program under test sets the system time.
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

// Fills in the lengths, time and process itself; callers set only what belongs to the operation. A
// rename from "/r/a" to "/r/b" has size 64 + 4 + 4 = 72. A missing path or missing data becomes a
// piece of length 0, which writev skips.
static void emit(struct Header* h, const char* p1, const char* p2, const void* data, size_t dataLen)
{
    const size_t l1 = p1 ? strlen(p1) : 0, l2 = p2 ? strlen(p2) : 0;
    h->path1 = (uint16_t)l1;
    h->path2 = (uint16_t)l2;
    h->size = (uint32_t)(sizeof *h + l1 + l2 + dataLen);
    h->time_ns = now();
    h->pid = getpid();
    struct iovec v[4] = {{h, sizeof *h}, {(void*)p1, l1}, {(void*)p2, l2}, {(void*)data, dataLen}};
    // One writev on an O_APPEND descriptor: records of several processes never mix.
    if (real_writev)
        (void)real_writev(traceFd, v, 4);
}

static struct Header header(int op)
{
    struct Header h;
    memset(&h, 0, sizeof h);
    h.op = (uint8_t)op;
    // 0 is a valid descriptor, so a record without one needs -1.
    h.fd = -1;
    return h;
}

static int64_t inoOfFd(int fd)
{
    struct stat st;
    return fstat(fd, &st) == 0 ? (int64_t)st.st_ino : -1;
}

static int64_t inoOfPath(const char* abs)
{
    // lstat gives the inode of a link itself, which is what a rename or removal acts on, not that
    // of its target.
    struct stat st;
    return lstat(abs, &st) == 0 ? (int64_t)st.st_ino : -1;
}

static mode_t currentUmask(void)
{
    // The mask can be read only by setting a new one, so the old value is put back at once.
    const mode_t m = umask(0);
    umask(m);
    return m;
}

static int isTracked(int fd) { return fd >= 0 && fd < MAX_FD && tracked[fd]; }

// Counts a call of a class and says whether it must fail.
static int injected(int cls)
{
    // Must run under the lock, once per call of the class. Counting goes on for classes that are
    // not to fail too.
    const long n = ++counts[cls];
    if (cls != failClass || failAt <= 0)
        return 0;
    // With failAt 3, call 3 fails; "sticky" fails 3, 4, 5 and so on, "every" fails 3, 6, 9. The
    // check above keeps failAt from being 0 in the remainder.
    const int fails = n == failAt || (failSticky && n > failAt) || (failEvery && n % failAt == 0);
    if (fails) {
        struct Header h = header(0);
        h.error = failErrno;
        h.flags = cls;
        emit(&h, NULL, NULL, NULL, 0);
    }
    return fails;
}

static void fdPath(int fd, char* out)
{
    char proc[64];
    snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    // The link shows the file's current name, so a file renamed after it was opened is reported
    // under its new path.
    ssize_t n = readlink(proc, out, PATH_MAX - 1);
    out[n > 0 ? n : 0] = 0;
}

// ---- opening and closing

static int doOpen(int dirfd, const char* path, int flags, mode_t mode, int useAt)
{
    if (!active() || !path) {
        if (useAt)
            return real_openat(dirfd, path, flags, mode);
        return real_open(path, flags, mode);
    }
    char abs[PATH_MAX];
    absolute(dirfd, path, abs);
    const int mine = underRoot(abs);
    if (!mine)
        return useAt ? real_openat(dirfd, path, flags, mode) : real_open(path, flags, mode);
    pthread_mutex_lock(&lock);
    // A plain read-only open is neither counted nor made to fail, though below the root it is
    // still tracked and recorded. O_RDONLY is 0, so the access mode has to be masked out and
    // compared.
    const int writes = (flags & (O_CREAT | O_TRUNC)) || (flags & O_ACCMODE) != O_RDONLY;
    struct stat before;
    // Has to be asked before the open: afterwards the file is there either way and a new one could
    // not be told from an old one.
    const int existed = lstat(abs, &before) == 0;
    if (writes && injected(C_OPEN)) {
        pthread_mutex_unlock(&lock);
        errno = failErrno;
        return -1;
    }
    const int fd = useAt ? real_openat(dirfd, path, flags, mode) : real_open(path, flags, mode);
    // Looking up the inode and writing the record may change errno, so the value of the real call
    // is kept and put back last.
    const int saved = errno;
    if (fd >= 0) {
        if (fd < MAX_FD)
            tracked[fd] = 1;
        struct Header h = header(OP_OPEN);
        h.fd = fd;
        h.flags = flags;
        h.ino = inoOfFd(fd);
        // O_TMPFILE is made of several bits, one of them O_DIRECTORY, so all of them must be
        // present; a simple test would also take a folder open for it.
        h.created = ((flags & O_TMPFILE) == O_TMPFILE) ? 2 : (!existed && (flags & O_CREAT)) ? 1 : 0;
        // For example, mode 0666 under a mask of 022 is recorded as 0644.
        h.offset = h.created ? (int64_t)(mode & ~currentUmask()) : 0; // the new file's mode
        emit(&h, abs, NULL, NULL, 0);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return fd;
}

static mode_t modeArg(int flags, va_list ap)
{
    // The caller passes a mode only with these flags. Reading an argument that was not passed is
    // undefined, so in other cases it is taken as 0.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t m = modeArg(flags, ap);
    va_end(ap);
    ensureInit();
    return doOpen(AT_FDCWD, path, flags, m, 0);
}
int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t m = modeArg(flags, ap);
    va_end(ap);
    ensureInit();
    return doOpen(AT_FDCWD, path, flags, m, 0);
}
int openat(int dirfd, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t m = modeArg(flags, ap);
    va_end(ap);
    ensureInit();
    return doOpen(dirfd, path, flags, m, 1);
}
int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    mode_t m = modeArg(flags, ap);
    va_end(ap);
    ensureInit();
    return doOpen(dirfd, path, flags, m, 1);
}
// glibc's fortified headers call these forms when open is used without a mode, so they need
// wrappers of their own or such opens would go unrecorded.
int __open_2(const char* path, int flags) { ensureInit(); return doOpen(AT_FDCWD, path, flags, 0, 0); }
int __open64_2(const char* path, int flags) { ensureInit(); return doOpen(AT_FDCWD, path, flags, 0, 0); }
int __openat_2(int dirfd, const char* path, int flags) { ensureInit(); return doOpen(dirfd, path, flags, 0, 1); }
int __openat64_2(int dirfd, const char* path, int flags) { ensureInit(); return doOpen(dirfd, path, flags, 0, 1); }
int creat(const char* path, mode_t mode) { ensureInit(); return doOpen(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode, 0); }
int creat64(const char* path, mode_t mode) { ensureInit(); return doOpen(AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode, 0); }

int close(int fd)
{
    ensureInit();
    if (!active() || !isTracked(fd))
        return real_close(fd);
    pthread_mutex_lock(&lock);
    // Cleared before the real close, because the number can be handed out again, perhaps for a
    // file outside the root, as soon as it is free.
    tracked[fd] = 0;
    const int r = real_close(fd);
    const int saved = errno;
    struct Header h = header(OP_CLOSE);
    h.fd = fd;
    emit(&h, NULL, NULL, NULL, 0);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return r;
}

// ---- writing

// Records `n` bytes just written at `at`. Bytes that came from another file (the copy
// calls) are read back from that file: the target may be open for writing only.
static void recordWrite(int fd, off_t at, const void* data, ssize_t n)
{
    if (n <= 0)
        return;
    struct Header h = header(OP_WRITE);
    h.fd = fd;
    h.offset = at;
    h.length = n;
    h.ino = inoOfFd(fd);
    emit(&h, NULL, NULL, data, (size_t)n);
}

static void recordCopy(int fd, off_t at, int in, off_t inAt, ssize_t n)
{
    if (n <= 0)
        return;
    char* copy = malloc((size_t)n);
    if (!copy)
        return;
    // pread leaves the source's own position alone, so the program does not notice the second
    // read. If fewer bytes come back than were copied, 0 is passed on and nothing is recorded.
    const ssize_t got = pread(in, copy, (size_t)n, inAt);
    recordWrite(fd, at, copy, got == n ? n : 0);
    free(copy);
}

static void recordVector(int fd, off_t at, const struct iovec* iov, int cnt, ssize_t n)
{
    if (n <= 0)
        return;
    char* copy = malloc((size_t)n);
    if (!copy)
        return;
    size_t done = 0;
    for (int i = 0; i < cnt && done < (size_t)n; ++i) {
        // Only the bytes really written are gathered: with pieces of 4 and 6 bytes and n = 7, it
        // takes 4 from the first and 3 from the second.
        size_t take = iov[i].iov_len < (size_t)n - done ? iov[i].iov_len : (size_t)n - done;
        memcpy(copy + done, iov[i].iov_base, take);
        done += take;
    }
    recordWrite(fd, at, copy, n);
    free(copy);
}

static ssize_t failWrite(void)
{
    // The caller must hold the lock and return at once, since this releases it.
    pthread_mutex_unlock(&lock);
    errno = failErrno;
    return -1;
}

ssize_t write(int fd, const void* buf, size_t count)
{
    ensureInit();
    if (!active() || !isTracked(fd))
        return real_write(fd, buf, count);
    pthread_mutex_lock(&lock);
    if (injected(C_WRITE))
        return failWrite();
    const ssize_t n = real_write(fd, buf, count);
    const int saved = errno;
    if (n > 0) {
        // The start is worked out from the position after the write, because with O_APPEND it is
        // not known before: 5 bytes added to a file of 100 leave the position at 105, so the
        // record says 100. Where there is no position, as in a pipe, nothing is recorded.
        const off_t end = lseek(fd, 0, SEEK_CUR);
        if (end >= 0)
            recordWrite(fd, end - n, buf, n);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return n;
}

static ssize_t doPwrite(int fd, const void* buf, size_t count, off_t at, int wide)
{
    ensureInit();
    if (!active() || !isTracked(fd))
        return wide ? real_pwrite64(fd, buf, count, at) : real_pwrite(fd, buf, count, at);
    pthread_mutex_lock(&lock);
    if (injected(C_WRITE))
        return failWrite();
    const ssize_t n = wide ? real_pwrite64(fd, buf, count, at) : real_pwrite(fd, buf, count, at);
    const int saved = errno;
    // The caller gives the offset and the file position does not move, so no lseek is needed. A
    // failed or empty write is dropped inside recordWrite.
    recordWrite(fd, at, buf, n);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return n;
}
ssize_t pwrite(int fd, const void* buf, size_t count, off_t at) { return doPwrite(fd, buf, count, at, 0); }
ssize_t pwrite64(int fd, const void* buf, size_t count, off64_t at) { return doPwrite(fd, buf, count, at, 1); }

ssize_t writev(int fd, const struct iovec* iov, int cnt)
{
    ensureInit();
    if (!active() || !isTracked(fd))
        return real_writev(fd, iov, cnt);
    pthread_mutex_lock(&lock);
    if (injected(C_WRITE))
        return failWrite();
    const ssize_t n = real_writev(fd, iov, cnt);
    const int saved = errno;
    if (n > 0) {
        const off_t end = lseek(fd, 0, SEEK_CUR);
        if (end >= 0)
            recordVector(fd, end - n, iov, cnt, n);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return n;
}

ssize_t pwritev(int fd, const struct iovec* iov, int cnt, off_t at)
{
    ensureInit();
    if (!active() || !isTracked(fd))
        return real_pwritev(fd, iov, cnt, at);
    pthread_mutex_lock(&lock);
    if (injected(C_WRITE))
        return failWrite();
    const ssize_t n = real_pwritev(fd, iov, cnt, at);
    const int saved = errno;
    recordVector(fd, at, iov, cnt, n);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return n;
}

ssize_t copy_file_range(int in, off64_t* inAt, int out, off64_t* outAt, size_t len, unsigned int flags)
{
    ensureInit();
    if (!active() || !isTracked(out))
        return real_copy_file_range(in, inAt, out, outAt, len, flags);
    pthread_mutex_lock(&lock);
    if (injected(C_WRITE))
        return failWrite();
    // Both starts are taken before the call, because it moves the offsets passed in, or the file
    // positions where none were passed.
    const off_t start = outAt ? *outAt : lseek(out, 0, SEEK_CUR);
    const off_t from = inAt ? *inAt : lseek(in, 0, SEEK_CUR);
    const ssize_t n = real_copy_file_range(in, inAt, out, outAt, len, flags);
    const int saved = errno;
    recordCopy(out, start, in, from, n);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return n;
}

static ssize_t doSendfile(int out, int in, off_t* at, size_t count, int wide)
{
    ensureInit();
    if (!active() || !isTracked(out))
        return wide ? real_sendfile64(out, in, (off64_t*)at, count) : real_sendfile(out, in, at, count);
    pthread_mutex_lock(&lock);
    if (injected(C_WRITE))
        return failWrite();
    // sendfile writes at the target's own position; `at` concerns only the source and is advanced
    // by the call, so both are read first.
    const off_t start = lseek(out, 0, SEEK_CUR);
    const off_t from = at ? *at : lseek(in, 0, SEEK_CUR);
    const ssize_t n = wide ? real_sendfile64(out, in, (off64_t*)at, count) : real_sendfile(out, in, at, count);
    const int saved = errno;
    recordCopy(out, start, in, from, n);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return n;
}
ssize_t sendfile(int out, int in, off_t* at, size_t count) { return doSendfile(out, in, at, count, 0); }
ssize_t sendfile64(int out, int in, off64_t* at, size_t count) { return doSendfile(out, in, (off_t*)at, count, 1); }

static int doTruncate(int fd, off_t length, int wide)
{
    ensureInit();
    if (!active() || !isTracked(fd))
        return wide ? real_ftruncate64(fd, length) : real_ftruncate(fd, length);
    pthread_mutex_lock(&lock);
    // A truncation counts in the "write" class: in the sequence write, ftruncate, write, the last
    // is call 3.
    if (injected(C_WRITE)) {
        pthread_mutex_unlock(&lock);
        errno = failErrno;
        return -1;
    }
    const int r = wide ? real_ftruncate64(fd, length) : real_ftruncate(fd, length);
    const int saved = errno;
    if (r == 0) {
        struct Header h = header(OP_TRUNC);
        h.fd = fd;
        h.length = length;
        h.ino = inoOfFd(fd);
        emit(&h, NULL, NULL, NULL, 0);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return r;
}
int ftruncate(int fd, off_t length) { return doTruncate(fd, length, 0); }
int ftruncate64(int fd, off64_t length) { return doTruncate(fd, length, 1); }

// ---- syncing

static int doSync(int fd, int data)
{
    ensureInit();
    if (!active() || !isTracked(fd))
        return data ? real_fdatasync(fd) : real_fsync(fd);
    pthread_mutex_lock(&lock);
    char path[PATH_MAX];
    fdPath(fd, path);
    struct Header h = header(OP_FSYNC);
    h.fd = fd;
    h.ino = inoOfFd(fd);
    h.flags = data;
    // An injected failure leaves two records, the one with op 0 from injected() and this OP_FSYNC
    // with `error` set. A reader must check `error` before it takes the data as synced.
    if (injected(C_SYNC)) {
        // A failed sync promises nothing: it is recorded so the reader sees it was tried.
        h.error = failErrno;
        emit(&h, path, NULL, NULL, 0);
        pthread_mutex_unlock(&lock);
        errno = failErrno;
        return -1;
    }
    const int r = data ? real_fdatasync(fd) : real_fsync(fd);
    const int saved = errno;
    // A sync that really failed leaves no record, so an OP_FSYNC without an error means the call
    // succeeded.
    if (r == 0)
        emit(&h, path, NULL, NULL, 0);
    pthread_mutex_unlock(&lock);
    errno = saved;
    return r;
}
int fsync(int fd) { return doSync(fd, 0); }
int fdatasync(int fd) { return doSync(fd, 1); }

int syncfs(int fd)
{
    ensureInit();
    if (!active())
        return real_syncfs(fd);
    // Acts on a whole file system, so it is recorded whichever descriptor is passed. It is not
    // counted in the "sync" class and can't be made to fail.
    pthread_mutex_lock(&lock);
    const int r = real_syncfs(fd);
    const int saved = errno;
    if (r == 0) {
        struct Header h = header(OP_SYNCALL);
        emit(&h, NULL, NULL, NULL, 0);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return r;
}

void sync(void)
{
    ensureInit();
    if (!active()) {
        real_sync();
        return;
    }
    pthread_mutex_lock(&lock);
    real_sync();
    struct Header h = header(OP_SYNCALL);
    emit(&h, NULL, NULL, NULL, 0);
    pthread_mutex_unlock(&lock);
}

// ---- names

// The careless replacement: the target rewritten in place, the temporary file removed.
static int plantedRename(const char* from, const char* to)
{
    // Runs with the lock held, hence the real_ functions. They record nothing, so the records are
    // written by hand, and the trace reads as if the program itself had opened, written, closed
    // and removed the files.
    const int in = real_open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return -1;
    char buffer[65536];
    const ssize_t n = read(in, buffer, sizeof buffer);
    real_close(in);
    struct stat st;
    const int existed = lstat(to, &st) == 0;
    const int out = real_open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0 || n < 0)
        return -1;
    struct Header h = header(OP_OPEN);
    h.fd = out;
    h.flags = O_WRONLY | O_CREAT | O_TRUNC;
    h.ino = inoOfFd(out);
    h.created = existed ? 0 : 1;
    emit(&h, to, NULL, NULL, 0);
    if (n > 0 && real_write(out, buffer, (size_t)n) == n)
        recordWrite(out, 0, buffer, n);
    real_close(out);
    h = header(OP_CLOSE);
    h.fd = out;
    emit(&h, NULL, NULL, NULL, 0);
    // Read before the removal, after which the name no longer leads to the inode.
    const int64_t ino = inoOfPath(from);
    if (real_unlink(from) == 0) {
        h = header(OP_UNLINK);
        h.ino = ino;
        emit(&h, from, NULL, NULL, 0);
    }
    return 0;
}

static int doRename(int fromDir, const char* from, int toDir, const char* to, unsigned flags, int kind)
{
    ensureInit();
    char a[PATH_MAX], b[PATH_MAX];
    int mine = 0;
    if (active() && from && to) {
        absolute(fromDir, from, a);
        absolute(toDir, to, b);
        // One side below the root is enough, so files moved into it or out of it are recorded too.
        mine = underRoot(a) || underRoot(b);
    }
#define CALL_RENAME()                                                                                                 \
    (kind == 0 ? real_rename(from, to) : kind == 1 ? real_renameat(fromDir, from, toDir, to)                          \
                                                   : real_renameat2(fromDir, from, toDir, to, flags))
    if (!mine)
        return CALL_RENAME();
    pthread_mutex_lock(&lock);
    if (injected(C_RENAME)) {
        pthread_mutex_unlock(&lock);
        errno = failErrno;
        return -1;
    }
    // Compared with the normalised target path, and only after the failure check, so planted
    // renames are counted in the "rename" class like others.
    if (plant[0] && strstr(b, plant)) {
        const int r = plantedRename(a, b);
        pthread_mutex_unlock(&lock);
        return r;
    }
    // Taken from the old name while it still exists; the rename keeps the inode, so it also
    // identifies the file under the new name.
    const int64_t ino = inoOfPath(a);
    const int r = CALL_RENAME();
    const int saved = errno;
    if (r == 0) {
        struct Header h = header(OP_RENAME);
        h.ino = ino;
        emit(&h, a, b, NULL, 0);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return r;
#undef CALL_RENAME
}
int rename(const char* from, const char* to) { return doRename(AT_FDCWD, from, AT_FDCWD, to, 0, 0); }
int renameat(int fd1, const char* from, int fd2, const char* to) { return doRename(fd1, from, fd2, to, 0, 1); }
int renameat2(int fd1, const char* from, int fd2, const char* to, unsigned int flags)
{
    return doRename(fd1, from, fd2, to, flags, 2);
}

// kind 0 unlink, 1 unlinkat, 2 remove, 3 rmdir
static int doRemove(int dirfd, const char* path, int flags, int kind)
{
    ensureInit();
    char a[PATH_MAX];
    int mine = 0;
    if (active() && path) {
        absolute(dirfd, path, a);
        mine = underRoot(a);
    }
#define CALL_REMOVE()                                                                                                 \
    (kind == 0 ? real_unlink(path) : kind == 1 ? real_unlinkat(dirfd, path, flags) : kind == 2 ? real_remove(path)   \
                                                                                               : real_rmdir(path))
    if (!mine)
        return CALL_REMOVE();
    pthread_mutex_lock(&lock);
    struct stat st;
    // Looked up before the call, because remove and unlinkat can take away either a file or a
    // folder and afterwards nothing shows which it was. The answer chooses the kind of record.
    const int isDir = lstat(a, &st) == 0 && S_ISDIR(st.st_mode);
    const int64_t ino = isDir ? -1 : (int64_t)st.st_ino;
    const int r = CALL_REMOVE();
    const int saved = errno;
    if (r == 0) {
        struct Header h = header(isDir ? OP_RMDIR : OP_UNLINK);
        h.ino = ino;
        emit(&h, a, NULL, NULL, 0);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return r;
#undef CALL_REMOVE
}
int unlink(const char* path) { return doRemove(AT_FDCWD, path, 0, 0); }
int unlinkat(int dirfd, const char* path, int flags) { return doRemove(dirfd, path, flags, 1); }
int remove(const char* path) { return doRemove(AT_FDCWD, path, 0, 2); }
int rmdir(const char* path) { return doRemove(AT_FDCWD, path, 0, 3); }

static int doMkdir(int dirfd, const char* path, mode_t mode, int at)
{
    ensureInit();
    char a[PATH_MAX];
    int mine = 0;
    if (active() && path) {
        absolute(dirfd, path, a);
        mine = underRoot(a);
    }
    if (!mine)
        return at ? real_mkdirat(dirfd, path, mode) : real_mkdir(path, mode);
    pthread_mutex_lock(&lock);
    const int r = at ? real_mkdirat(dirfd, path, mode) : real_mkdir(path, mode);
    const int saved = errno;
    // Only a folder really made is recorded; a call that fails because it already exists leaves no
    // trace. Folder calls belong to no failure class.
    if (r == 0) {
        struct Header h = header(OP_MKDIR);
        emit(&h, a, NULL, NULL, 0);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return r;
}
int mkdir(const char* path, mode_t mode) { return doMkdir(AT_FDCWD, path, mode, 0); }
int mkdirat(int dirfd, const char* path, mode_t mode) { return doMkdir(dirfd, path, mode, 1); }

static int doLink(int fromDir, const char* from, int toDir, const char* to, int flags, int at)
{
    ensureInit();
    char b[PATH_MAX], a[PATH_MAX] = "";
    int mine = 0;
    if (active() && to) {
        absolute(toDir, to, b);
        // Only the new name decides, since a link changes the folder it is made in and not the one
        // of the source.
        mine = underRoot(b);
    }
    if (!mine)
        return at ? real_linkat(fromDir, from, toDir, to, flags) : real_link(from, to);
    pthread_mutex_lock(&lock);
    int64_t ino = -1;
    int viaFd = -1;
    // A file opened with O_TMPFILE has no name and gets its first one through linkat, either from
    // the bare descriptor or from its /proc path: "/proc/self/fd/12" gives 12, after a prefix of
    // 14 characters. Its inode must then come from the descriptor, and path1 stays empty.
    if (at && (flags & AT_EMPTY_PATH) && from && !*from)
        viaFd = fromDir;
    else if (from && strncmp(from, "/proc/self/fd/", 14) == 0)
        viaFd = atoi(from + 14);
    if (viaFd >= 0) {
        ino = inoOfFd(viaFd);
    } else if (from) {
        absolute(at ? fromDir : AT_FDCWD, from, a);
        ino = inoOfPath(a);
    }
    const int r = at ? real_linkat(fromDir, from, toDir, to, flags) : real_link(from, to);
    const int saved = errno;
    if (r == 0) {
        struct Header h = header(OP_LINK);
        h.ino = ino;
        h.fd = viaFd;
        emit(&h, a, b, NULL, 0);
    }
    pthread_mutex_unlock(&lock);
    errno = saved;
    return r;
}
int link(const char* from, const char* to) { return doLink(AT_FDCWD, from, AT_FDCWD, to, 0, 0); }
int linkat(int fd1, const char* from, int fd2, const char* to, int flags) { return doLink(fd1, from, fd2, to, flags, 1); }
