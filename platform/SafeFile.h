#pragma once
// Files under the volume root come from a card, a stick or whoever could write there:
// a named pipe in place of a help file would block a plain open() for good, and a
// symbolic link would carry a write outside the root. Every program file opened for
// reading goes through openForReading/readRegularFile (never blocks, never follows a
// last link, only a regular file counts); every file the programs write under the root
// goes through the *UnderRoot functions, which enter no folder and open no file through
// a link.
#include <cstddef>
#include <cstdint>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

struct FileRead {
    enum class Status {
        ok,         // `bytes` holds the file's first bytes, up to the limit
        missing,    // nothing of that name
        notRegular, // a link, a pipe, a folder, a device: treated as missing
        failed,     // it is a file but cannot be read
    };
    Status status = Status::missing;
    std::string bytes;
    uint64_t size = 0;      // the file's size when it was opened
    struct timespec mtime {};
    std::string why;        // for the operator, when not ok
    bool ok() const { return status == Status::ok; }
};

// A descriptor of the regular file at `path`, opened read-only without blocking and
// without following a last symbolic link; -1 otherwise (*why, when given, says why;
// *missing tells whether nothing is there). `st`, when given, receives its fstat.
int openForReading(const std::string& path, std::string* why = nullptr, struct stat* st = nullptr,
                   bool* missing = nullptr);

// At most `limit` bytes of the regular file at `path`, read from one descriptor.
FileRead readRegularFile(const std::string& path, size_t limit);

// The same from a regular file already opened for reading (`fd` is closed).
FileRead readOpenedFile(int fd, size_t limit);

// Says once per path and process on standard error that what lies there is not a file
// the program uses (a pipe, a link, a folder), so a planted object is noticed without a
// line on every read.
void reportNotRegularOnce(const std::string& path, const std::string& why);

// The same as readRegularFile, and a not-regular object reported once.
FileRead readRegularFileReporting(const std::string& path, size_t limit);

// What an open under the root refused, for callers that say it their own way.
struct Refusal {
    std::string path;      // the root and the names up to the one refused
    int error = 0;         // errno of the refused open
    mode_t found = 0;      // what lies there (not followed), 0 when nothing or unknown
    bool notRegular = false; // it opened, but is not a regular file
    bool isLink() const { return S_ISLNK(found); }
};

// "a named pipe", "a folder", "a symbolic link"... for what an lstat found.
std::string kindOfFile(mode_t mode);

// Folders and files under `root` (the volume root; it may itself be a link, it is the
// operator's choice). `relative` uses "/" between names; no name may be "." or "..".
// A descriptor of the folder `relative` (empty: the root itself), every folder entered
// without following a link; with `create`, missing folders are made. -1 otherwise.
int openFolderUnderRoot(const std::string& root, const std::string& relative, bool create, std::string* why,
                        Refusal* refusal = nullptr);

// The regular file `name` of the folder `dirFd`, opened with `flags` (any access mode)
// without following a link and without blocking on a pipe or a device (O_NONBLOCK is
// kept only when `flags` asks for it). -1 otherwise, and `refusal` says why.
int openFileAt(int dirFd, const std::string& name, int flags, mode_t mode, Refusal* refusal = nullptr);

// Opens the regular file `relative` under `root` for writing with `flags` (O_WRONLY or
// O_RDWR, O_CREAT, O_TRUNC, O_APPEND, O_EXCL as wanted); no link followed and only a
// regular file taken. Its folder must exist (or `createFolders`). -1 otherwise.
int openForWritingUnderRoot(const std::string& root, const std::string& relative, int flags, mode_t mode,
                            std::string* why, bool createFolders = false, Refusal* refusal = nullptr);

// Removes `name` of the folder `dirFd` when it is a regular file; true when it is gone
// or was never there. Anything else stays (and *found, when given, says what it is).
bool removeFileAt(int dirFd, const std::string& name, mode_t* found = nullptr);

// Gives the regular file `from` of the folder `dirFd` the name `to`, never over an
// existing name; false when `from` is not a regular file or `to` is taken.
bool renameFileAt(int dirFd, const std::string& from, const std::string& to);

// Replaces the file `relative` under `root` with `bytes`: written under a temporary
// name beside it, flushed to the disk, renamed over the old one (a link or pipe left
// there is replaced, never followed) and the folder flushed. False when it cannot.
// Writes all of it, going on after an interrupted or short write; false on an error.
bool writeAll(int fd, const void* bytes, size_t size);

bool replaceFileUnderRoot(const std::string& root, const std::string& relative, const std::string& bytes,
                          std::string* why, bool createFolders = false);

} // namespace platform
