#pragma once
// The long-term log: "\Hard Disk\DataLog\LongTermDataLog.dat", one comma-separated line
// every 12 s while the dryer runs and the logger is on, up to 5,242,880 bytes.
#include "logs/LogRecord.h"

#include <cstdint>
#include <string>

namespace logs {

constexpr uint64_t kLongTermLimit = 5242880;
constexpr const char* kLongTermPanelPath = "\\Hard Disk\\DataLog\\LongTermDataLog.dat";
constexpr const char* kLongTermPanelFolder = "\\Hard Disk\\DataLog";

std::string longTermPath();

// Whole percent of the limit that `size` bytes fill (100 at and above the limit).
int longTermFillPercent(uint64_t size);

// "12:05:09AM" of a time of day.
std::string twelveHourTime(int hour, int minute, int second);
// The record line with its CR LF.
std::string longTermLine(const LongTermValues& v);

enum class LongTermResult { written = 0, notLogging = 1, openFailed = 2, full = 4 };

// Writes one line; *fill receives the fill level except on openFailed.
LongTermResult writeLongTermRecord(const LongTermValues& v, bool loggingActive, int* fill);
// Creates the file when missing and gives its fill level; false when it cannot be opened.
bool refreshLongTermFill(int* fill);
// Deletes the log (a missing file is no error).
bool deleteLongTermLog();

} // namespace logs
