#pragma once
// The shutdown history of the panel: every shutdown the dryer reports, with its node
// and the local date and time, kept in the store under "\Hard Disk\ShutdownHistoryDB".
//
// recordShutdown and recordAutoStartAccepted only hand a record to one writer thread,
// which commits records in the order they came; they never wait for the disk. The
// other calls work on the store directly, serialised with the writer by the store's
// lock. No widget here: the dialogs put the rows on the screen.
#include "platform/Clock.h"
#include "logs/ShutdownStore.h"
#include "logs/UsbStick.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace logs {

inline constexpr const char* kShutdownStorePath = "\\Hard Disk\\ShutdownHistoryDB";
inline constexpr const char* kShutdownExportName = "DryerShutdownHistory.txt";
inline constexpr const char* kAutoStartAcceptedText = "User Accepted Auto-Start MC Setup";
inline constexpr const char* kAutoStartAcceptedNode = "Global";

// "DISPLAY I/O", "FAN/HEATER #3", ... for a node id; empty for an unknown id.
QString shutdownNodeName(int node);

// The panel's local date and time as a file time (100 ns steps since 1601, no zone
// shift), and back. Times outside what a file time holds are clamped.
int64_t fileTimeOf(const platform::LocalTime& t);
platform::LocalTime localTimeOfFileTime(int64_t fileTime);
// The list's and the export's date ("Dec 05, 2026") and time ("3:07 PM").
QString historyDate(int64_t fileTime);
QString historyTime(int64_t fileTime);

// The store the program uses (under the volume root).
ShutdownStore& shutdownStore();

// Start-up: opens (creates, or replaces a damaged file of) the store and reads its
// record count.
void openShutdownStore();

// A shutdown of `node` with `warningId`: the time is taken now, the text of the warning
// looked up now; the record is committed by the writer. Any thread.
void recordShutdown(int node, int warningId);
// The operator accepted the auto-start setup (user-interface thread).
void recordAutoStartAccepted();
// Hands a finished record to the writer. Any thread.
void postShutdownRecord(ShutdownRecord record);

// Waits until every record handed over so far has been committed (or the time is up);
// true when nothing is left waiting.
bool flushShutdownRecords(std::chrono::milliseconds timeout);

// Reads the record count from the store; -1 when it cannot be read.
int refreshShutdownCount();
// The count as last read.
int shutdownRecordCount();

// One row of the history list: the four columns.
struct ShutdownRow {
    QString warning;
    QString node;
    QString date;
    QString time;
};
// The rows of the list for a sort order (0 to 2), in the list's order: the reverse of
// the sort order, so by date/time the newest comes first. `rows` is emptied first;
// false (and no rows) when the store cannot be read.
bool fillShutdownList(std::vector<ShutdownRow>& rows, int sortIndex);

// The same list for a long history: the record ids of the rows in the list's order
// (8 bytes a row), and the rows of some of them, fetched when they are shown. A record
// cleared meanwhile gives an empty row.
bool shutdownListIds(std::vector<int64_t>& ids, int sortIndex);
std::vector<ShutdownRow> shutdownRows(const std::vector<int64_t>& ids);

// Copies the history to "\Hard Disk2\DryerShutdownHistory.txt". `message` is what the
// operator is told (empty after a success): the store's messages, or a clear one when
// the stick cannot be written.
struct ExportResult {
    bool ok = false;
    QString message;
    StickFailure failure = StickFailure::none; // what was wrong with the stick
};
ExportResult exportShutdownHistory();
// The same from any store into any folder (tests, tools).
ExportResult exportShutdownHistory(ShutdownStore& store, const std::string& folder);
// Writes the export file of records (oldest first) into a folder.
ExportResult writeShutdownExport(const std::vector<ShutdownRecord>& records, const std::string& folder);
// The whole export file's text, in memory (the remote view's download).
std::string shutdownExportText(const std::vector<ShutdownRecord>& records);
ExportResult shutdownExportText(ShutdownStore& store, std::string* out);
// One line of the export file, as 8-bit (UTF-8) text.
std::string exportLine(const ShutdownRecord& record);

// The clear confirmation: deletes the store file and starts a new, empty store.
bool clearShutdownHistory();

// When a damaged or foreign store file was kept aside, the notice to show once (then
// empty until it happens again): string kStoreReplacedText of the panel's language,
// its "%s" the name the file was kept under.
inline constexpr int kStoreReplacedText = 540;
QString takeStoreReplacedNotice();

} // namespace logs
