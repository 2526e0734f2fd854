#pragma once
// The short-term 24-hour log: 18-byte records in at most two files of 144 records in
// "ShortTermDataLog" under the storage root, one record per sample time while the
// dryer runs. The status chart pages through it.
#include "logs/LogFiles.h"

#include <cstdint>
#include <string>
#include <vector>

namespace logs {

constexpr const char* kShortTermPrefix = "DATA_LOG_24HR";
constexpr uint64_t kShortTermFileBytes = 2592; // 144 records
constexpr int kShortTermMaxCount = 144;
// Results of readShortTermRecords above any count: no data.
constexpr int kReadOpenFailed = 0x10000;
constexpr int kReadFailed = 0x10001;

// Host path of the folder (storage root + "ShortTermDataLog").
std::string shortTermFolder();

// What a write does with the files it found (pure, so that every list order can be
// tried): append to `appendTo`, or remove `remove` (when set) and start a new file.
struct ShortTermPlan {
    int appendTo = -1;    // index into the list, or -1 for a new file
    int remove = -1;      // index of a file to delete first, or -1
};
ShortTermPlan planShortTermWrite(const std::vector<LogFile>& files);

// Appends one record, rotating the files. False when nothing could be written.
bool writeShortTermRecord(const LogRecord& record, const platform::LocalTime& now);
// Whole records of the files found, capped at 144.
int shortTermRecordCount();
// Up to `count` records, oldest first, ending `skip` records before the newest; the
// number read, or kReadOpenFailed / kReadFailed.
int readShortTermRecords(int count, LogRecord* out, int skip);
// The same two over one listing of the folder (the status chart's paint needs both).
std::vector<LogFile> shortTermFiles();
int shortTermRecordCount(const std::vector<LogFile>& files);
int readShortTermRecords(const std::vector<LogFile>& files, int count, LogRecord* out, int skip);
// Which records of the joined log (older file, then newer) a read takes: the first
// index and how many, for a log of `total` records.
void shortTermWindow(uint64_t total, int count, int skip, uint64_t* first, uint64_t* taken);
// Deletes the log's files (the sample-time dialog's CLEAR TABLE).
void clearShortTermLog();

} // namespace logs
