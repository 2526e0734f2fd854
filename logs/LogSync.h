#pragma once
// When appended log records reach the flash. Syncing every record would program a
// flash page per record; never syncing leaves them to the kernel, which a power cut
// beats. So a log is synced once its oldest unsynced record is a minute old (panel
// time): a record is on the flash within a minute of being written, and a normal
// day's logging costs about two syncs a minute (the long-term and graph logs; the
// 24-hour log adds one per sample).
#include <cstdint>
#include <string>

namespace logs {

constexpr int64_t kLogSyncSeconds = 60;

// A record was appended to the log file at `path` (host path) in the current second.
void noteLogWritten(const std::string& path);
// Every logging second, with its panel time: syncs the logs that are due.
void syncDueLogs(int64_t panelSecond);
// Syncs every log with unsynced records (a clean stop).
void syncAllLogs();

} // namespace logs
