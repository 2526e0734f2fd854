#pragma once
// The files of the short-term and graph logs: a folder of files named after their
// creation time (prefix + "yy_MM_dd_HH_mm_ss.DAT"), each a run of 18-byte records.
//
// A file's time is the date and time in its own name (a copy keeps no creation time);
// the file system's time stands in only for a name that does not read as a date. A
// reader counts whole records from the start of a file, so a record torn by a power
// cut never shifts the others, and the writer cuts such a tail off before it appends.
#include "platform/Clock.h"
#include "logs/LogRecord.h"

#include <cstdint>
#include <string>
#include <vector>

namespace logs {

struct LogFile {
    std::string name; // as on disk
    std::string path; // host path
    int64_t time = 0; // seconds since the epoch
    uint64_t size = 0; // bytes
    uint64_t records() const { return size / kRecordSize; }
};

// prefix + "??_??_??_??_??_??.DAT", without regard to case ('?' is any one character).
bool matchesLogName(const std::string& name, const std::string& prefix);
// The time written in a matching name, read as local time; false when it is no date.
bool timeFromLogName(const std::string& name, const std::string& prefix, int64_t* seconds);
// "yy_MM_dd_HH_mm_ss" of a local time (24-hour clock), as file names carry it.
std::string dateTimeNamePart(const platform::LocalTime& t);
// Local time <-> seconds since the epoch.
int64_t secondsFromLocal(const platform::LocalTime& t);
platform::LocalTime localFromSeconds(int64_t seconds);

// Every matching regular file of the folder (folders are skipped), in the order the
// file system lists them.
std::vector<LogFile> findLogFiles(const std::string& folder, const std::string& prefix);

// 1 when a is later than b, otherwise -1 (equal times give -1).
int compareFileTimes(int64_t a, int64_t b);
// Index of the older of two files: on equal times the first of the list.
size_t olderOfTwo(const std::vector<LogFile>& two);
// The files ordered oldest first (equal times keep their list order).
std::vector<LogFile> oldestFirst(std::vector<LogFile> files);
// Removes the oldest files until at most `keep` remain; returns the ones left, in
// list order. A file that cannot be removed stays in the result.
std::vector<LogFile> removeSurplus(std::vector<LogFile> files, size_t keep);

// The files as a writer takes them, before it chooses one: a torn tail is cut back to
// the last whole record in every file, and a file named in the future of `now` (a
// clock set back, a wrong clock, a planted name) is renamed to a time at or before
// now, after every other file, so that it cannot make each new file "older" than it.
// Files in the future keep their order among themselves.
std::vector<LogFile> settleLogFiles(std::vector<LogFile> files, const std::string& folder, const std::string& prefix,
                                    const platform::LocalTime& now);

// Creates a new empty file named after `now`, never over an existing file: the name's
// time is later than every file in `existing`, and a name that is taken moves on a
// second. Returns the new file, or an empty path when it cannot be created.
LogFile createLogFile(const std::string& folder, const std::string& prefix, const platform::LocalTime& now,
                      const std::vector<LogFile>& existing);

// Appends one record at the end of the file (after cutting a torn tail back to the
// last whole record); true when all 18 bytes were written.
bool appendRecord(const std::string& path, const LogRecord& record);

// Reads `count` whole records from record `first` on into out (count x 18 bytes);
// false when the file cannot be opened or holds fewer.
bool readRecords(const std::string& path, uint64_t first, uint64_t count, uint8_t* out);

// Creates a folder and the folders above it below the volume root (ignores failure).
void makeFolder(const std::string& hostDir);

} // namespace logs
