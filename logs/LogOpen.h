#pragma once
// Every log file is opened here, by its writers, its readers and the copy to the stick.
// A log is a regular file below the volume root reached without a symbolic link: a
// link planted as a log file or as a log folder would otherwise have the terminal
// append to, cut or copy a file anywhere the terminal may write or read. Whatever
// else sits where a log belongs is left alone, not deleted, and said once on the
// standard error.
#include "platform/SafeFile.h"

#include <string>

#include <sys/types.h>

namespace logs {

// open(2) of a log file below the volume root. No folder below the root and not the
// file itself may be a symbolic link, and the file must be a regular one (a fifo or a
// device is never opened for real: O_NONBLOCK until fstat has said what it is).
// Returns -1 with errno ELOOP for a link, EINVAL for anything not a regular file,
// EXDEV for a path outside the volume root. `refusal`, when given, says what lay there.
int openLogFile(const std::string& hostPathName, int flags, mode_t mode = 0644,
                platform::Refusal* refusal = nullptr);

// A descriptor of a log folder (O_DIRECTORY), reached as above; with `create`, the
// missing folders below the root are made on the way (never through a link).
int openLogFolder(const std::string& hostDir, bool create);

// Removes a log file when it is a regular file reached as above; true when it is gone
// (or was never there). A link or anything else stays.
bool removeLogFile(const std::string& hostPathName);

// Gives a log file of `folder` another name in the same folder, never over an
// existing name; false when either name is taken by something else.
bool renameLogFile(const std::string& folder, const std::string& from, const std::string& to);

// Says, once per path and run, what sits at the path instead of a log and that it is
// left alone.
void sayNotALogFile(const std::string& hostPathName, const char* what);
constexpr const char* kLinkFile = "is a symbolic link, not a log file";
constexpr const char* kOtherFile = "is not a regular file";

} // namespace logs
