/*
 * Turns shutdown events into stored records, and stored records into list rows and export text. An
 * event goes from recordShutdown or recordAutoStartAccepted through postShutdownRecord to the
 * writer, while the list, count, export and clear calls go straight to the one store object.
 * openShutdownStore comes first at start-up, since it gives that store its path. Times are kept as
 * 100 ns file times and become text through historyDate and historyTime. Both ways of writing the
 * export file, from records in memory or page by page from a store, end in writeExportFile.
 */
#include "logs/ShutdownHistory.h"

#include "logs/ShutdownWriter.h"
#include "text/Text.h"
#include "logs/UsbStick.h"
#include "platform/VolumeRoot.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace logs {

namespace {

// The node id is the index, so an entry inserted in the middle would rename every node after it.
// Id 3 gives FAN/HEATER #2 and id 8 gives FAN/HEATER INT #1.
constexpr std::array<const char*, 16> kNodeNames = {
    "",                  "DISPLAY I/O",       "FAN/HEATER #1",     "FAN/HEATER #2",
    "FAN/HEATER #3",     "FAN/HEATER #4",     "FAN/HEATER #5",     "FAN/HEATER #6",
    "FAN/HEATER INT #1", "FAN/HEATER INT #2", "FAN/HEATER INT #3", "FAN/HEATER INT #4",
    "FAN/HEATER INT #5", "FAN/HEATER INT #6", "MAIN I/O",          "MOISTURE CONT",
};

constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

constexpr int64_t kTicksPerSecond = 10'000'000;
// 369 years of 365 days plus 89 leap days (92 fourth years less 1700, 1800 and 1900).
constexpr int64_t kDays1601To1970 = 134'774;
constexpr size_t kMaxExportFieldBytes = 500;

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian calendar).
int64_t daysFromCivil(int64_t y, int m, int d)
{
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before. 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080,
    // and 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(int64_t z, int* year, int* month, int* day)
{
    // The same steps backwards: day 0 becomes 719468, so era 4, doe 135080, yoe 369 and doy 306.
    // Then mp is 10, which is January, d is 1, and the year gets its one back: 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    *year = static_cast<int>(yoe + era * 400 + (m <= 2));
    *month = m;
    *day = d;
}

// The last second a date of four-digit years can show: 9999-12-31 23:59:59.
const int64_t kMaxFileTime = ((daysFromCivil(9999, 12, 31) + kDays1601To1970) * 86400 + 86399) * kTicksPerSecond;

// Holds -1 until the store has been counted, and after a count that failed. Only openShutdownStore
// and refreshShutdownCount set it. Relaxed order is enough because the number announces no other
// data.
std::atomic<int>& recordCount()
{
    static std::atomic<int> count{-1};
    return count;
}

ShutdownWriter& writer()
{
    // Made after the store it writes to, so it is gone before the store at exit; its
    // destructor commits what is still waiting.
    static ShutdownWriter instance(shutdownStore());
    return instance;
}

QByteArray exportField(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (static_cast<size_t>(bytes.size()) > kMaxExportFieldBytes) {
        // Cut at a character boundary, never inside a character.
        qsizetype n = static_cast<qsizetype>(kMaxExportFieldBytes);
        // Byte n is the first one to go. A three-byte character at 499 to 501 makes byte 500 a
        // continuation byte, so n steps back to 499 and the whole character is dropped.
        while (n > 0 && (static_cast<uint8_t>(bytes.at(n)) & 0xC0) == 0x80)
            --n;
        bytes.truncate(n);
    }
    return bytes;
}

QString storeErrorMessage(const StoreError& error)
{
    if (error.stage == StoreError::Stage::open)
        return QStringLiteral("ERROR: CeMountDBVol failed (%1)").arg(error.code);
    // The low byte is the primary SQLite code; the higher bits only refine it. 526 (14 + 2 * 256)
    // is a kind of SQLITE_CANTOPEN. The default message shows the full code.
    switch (error.code & 0xFF) {
    case SQLITE_NOMEM:
        return QStringLiteral("NOT ENOUGHT MEMORY!");
    case SQLITE_MISUSE:
    case SQLITE_RANGE:
        return QStringLiteral("INVALID PARAMETER!");
    case SQLITE_NOTFOUND:
    case SQLITE_CANTOPEN:
        return QStringLiteral("FILE NOT FOUND!");
    default:
        return QStringLiteral("ERROR: Handler (%1)").arg(error.code);
    }
}

// The system's error line, then what it means for the operator in the panel's language.
ExportResult stickError(const char* what, int err, const std::string& folder)
{
    const StickFailure failure = stickFailureOf(err, folder);
    const QString line = QStringLiteral("ERROR: Could not %1 %2 on the USB stick: %3")
                             .arg(QLatin1String(what), QLatin1String(kShutdownExportName),
                                  QString::fromLocal8Bit(std::strerror(err)));
    const QString meaning = text::fetchText(stickFailureText(failure));
    return {false, meaning.isEmpty() ? line : line + QLatin1Char('\n') + meaning, failure};
}

// In blocks, so that a test can pull the stick between two of them.
bool writeAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        if (done > 0 && done % kStickBlockBytes == 0)
            stickBlockWritten();
        // A short write leaves done inside a block. The next write takes just the rest of that
        // block, so later ones start on a block boundary again.
        const size_t block = std::min(kStickBlockBytes - done % kStickBlockBytes, data.size() - done);
        const ssize_t n = ::write(fd, data.data() + done, block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of nothing sets no errno, yet the caller builds its message from errno.
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

QString shutdownNodeName(int node)
{
    if (node < 0 || node >= static_cast<int>(kNodeNames.size()))
        return {};
    return QString::fromLatin1(kNodeNames[static_cast<size_t>(node)]);
}

int64_t fileTimeOf(const platform::LocalTime& t)
{
    const int64_t days = daysFromCivil(t.year, t.month, t.day) + kDays1601To1970;
    const int64_t seconds = days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
    // Clamped as seconds, before the multiplication: a date before 1601 gives 0, and the largest
    // product, about 2.65e18, still fits in 64 bits.
    return std::clamp<int64_t>(seconds, 0, kMaxFileTime / kTicksPerSecond) * kTicksPerSecond;
}

platform::LocalTime localTimeOfFileTime(int64_t fileTime)
{
    const int64_t seconds = std::clamp<int64_t>(fileTime, 0, kMaxFileTime) / kTicksPerSecond;
    const int64_t days = seconds / 86400 - kDays1601To1970;
    const int64_t inDay = seconds % 86400;
    platform::LocalTime t{};
    civilFromDays(days, &t.year, &t.month, &t.day);
    t.hour = static_cast<int>(inDay / 3600);
    t.minute = static_cast<int>(inDay / 60 % 60);
    t.second = static_cast<int>(inDay % 60);
    // The remainder of a negative day number is negative, hence the + 7. File time 0 is day
    // -134774 with remainder -3, and (-3 + 7 + 4) % 7 is 1, a Monday.
    t.dayOfWeek = static_cast<int>(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    return t;
}

QString historyDate(int64_t fileTime)
{
    const platform::LocalTime t = localTimeOfFileTime(fileTime);
    char text[32];
    std::snprintf(text, sizeof text, "%s %02d, %d", kMonths[static_cast<size_t>(t.month - 1)], t.day, t.year);
    return QString::fromLatin1(text);
}

QString historyTime(int64_t fileTime)
{
    const platform::LocalTime t = localTimeOfFileTime(fileTime);
    // Hours 0 and 12 both show as 12: 00:05 becomes 12:05 AM and 12:05 becomes 12:05 PM.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char text[16];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour12, t.minute, t.hour < 12 ? "AM" : "PM");
    return QString::fromLatin1(text);
}

ShutdownStore& shutdownStore()
{
    static ShutdownStore store;
    return store;
}

void openShutdownStore()
{
    ShutdownStore& store = shutdownStore();
    // The path has to be set before open, which creates the file there when none exists. A failed
    // open returns -1, and that becomes the count.
    store.setPath(platform::hostPath(kShutdownStorePath));
    recordCount().store(store.open(), std::memory_order_relaxed);
    writer(); // started before the first shutdown needs it
}

void postShutdownRecord(ShutdownRecord record) { writer().post(std::move(record)); }

// The record holds the texts and not the ids, so rows already stored keep their wording when the
// panel's language changes.
void recordShutdown(int node, int warningId)
{
    postShutdownRecord(
        ShutdownRecord{text::fetchWarningText(node, warningId), shutdownNodeName(node), fileTimeOf(platform::localTime())});
}

void recordAutoStartAccepted()
{
    postShutdownRecord(ShutdownRecord{QLatin1String(kAutoStartAcceptedText), QLatin1String(kAutoStartAcceptedNode),
                                      fileTimeOf(platform::localTime())});
}

bool flushShutdownRecords(std::chrono::milliseconds timeout) { return writer().flush(timeout); }

// Counts what is committed; records still waiting in the writer are not in it. A failed count
// replaces the last good one with -1.
int refreshShutdownCount()
{
    const int count = shutdownStore().count();
    recordCount().store(count, std::memory_order_relaxed);
    return count;
}

int shutdownRecordCount() { return recordCount().load(std::memory_order_relaxed); }

bool fillShutdownList(std::vector<ShutdownRow>& rows, int sortIndex)
{
    rows.clear();
    if (sortIndex < 0 || sortIndex >= kShutdownSortCount)
        return false;
    // The callback runs while the store's lock is held. A read that fails halfway has already
    // delivered rows, which is why they are cleared below.
    const StoreError error = shutdownStore().read(static_cast<ShutdownSort>(sortIndex), [&](const ShutdownRecord& r) {
        rows.push_back(ShutdownRow{r.warningText, r.nodeName, historyDate(r.recorded), historyTime(r.recorded)});
    });
    if (!error.ok()) {
        rows.clear();
        return false;
    }
    // The panel inserts every row at the top of its list.
    std::reverse(rows.begin(), rows.end());
    return true;
}

bool shutdownListIds(std::vector<int64_t>& ids, int sortIndex)
{
    ids.clear();
    if (sortIndex < 0 || sortIndex >= kShutdownSortCount)
        return false;
    if (!shutdownStore().readIds(static_cast<ShutdownSort>(sortIndex), &ids).ok()) {
        ids.clear();
        return false;
    }
    // The panel inserts every row at the top of its list.
    std::reverse(ids.begin(), ids.end());
    return true;
}

// The result has one row per id, in the order of ids, even when the store cannot be read; the rows
// are then all empty.
std::vector<ShutdownRow> shutdownRows(const std::vector<int64_t>& ids)
{
    std::vector<ShutdownRecord> records;
    std::vector<int64_t> found;
    std::vector<ShutdownRow> rows(ids.size());
    if (!shutdownStore().readRecords(ids, &records, &found).ok())
        return rows;
    size_t k = 0;
    for (size_t i = 0; i < ids.size() && k < found.size(); ++i) {
        // found is ids without the missing ones, in the same order, so one pass matches them. For
        // ids 7, 5, 3 with 5 gone, found is 7, 3: row 1 stays empty and k waits at 3.
        if (ids[i] != found[k])
            continue;
        const ShutdownRecord& r = records[k++];
        rows[i] = ShutdownRow{r.warningText, r.nodeName, historyDate(r.recorded), historyTime(r.recorded)};
    }
    return rows;
}

// Every field is followed by a semicolon, the last one too, so a line ends in a semicolon and a
// newline.
std::string exportLine(const ShutdownRecord& r)
{
    std::string line;
    for (const QString& field : {r.warningText, r.nodeName, historyDate(r.recorded), historyTime(r.recorded)}) {
        const QByteArray bytes = exportField(field);
        line.append(bytes.constData(), static_cast<size_t>(bytes.size()));
        line += ';';
    }
    line += '\n';
    return line;
}

std::string shutdownExportText(const std::vector<ShutdownRecord>& records)
{
    std::string content;
    for (const ShutdownRecord& r : records)
        content += exportLine(r);
    return content;
}

// Collects the whole history in memory before making the text. *out is written only on success.
ExportResult shutdownExportText(ShutdownStore& store, std::string* out)
{
    std::vector<ShutdownRecord> records;
    const StoreError error = store.read(ShutdownSort::byDateTime, [&](const ShutdownRecord& r) { records.push_back(r); });
    if (!error.ok())
        return {false, storeErrorMessage(error)};
    *out = shutdownExportText(records);
    return {true, {}};
}

namespace {

// Writes the export file from the pieces `next` gives (false when there are no more,
// or when `next` failed and set *failed). The new export is complete on the stick
// before it takes the old one's name, so a stick pulled in the middle keeps the
// previous export.
ExportResult writeExportFile(const std::string& folder, const std::function<bool(std::string*)>& next,
                             const ExportResult* failed)
{
    const std::string target = folder + "/" + kShutdownExportName;
    const std::string temporary = target + ".tmp";
    // Whatever lies under the temporary name (a stale copy, or a link a stick brought
    // along that points back into the panel) goes first: the file is always a new one.
    ::unlink(temporary.c_str());
    // O_EXCL makes the open fail if something has taken the name again since the unlink, instead
    // of writing into it.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return stickError("create", errno, folder);
    std::string piece;
    bool written = true;
    while (written && next(&piece))
        written = writeAll(fd, piece);
    // The source failed, not the stick: the partial copy goes and the previous export stays. After
    // a failed write this is skipped, and the stick's error is reported.
    if (written && failed && !failed->ok && !failed->message.isEmpty()) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return *failed;
    }
    if (!written || ::fsync(fd) != 0) {
        // Saved first, because close and unlink can change errno.
        const int err = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return stickError("write", err, folder);
    }
    // Some file systems report a failed write only at close. The descriptor is not closed a second
    // time.
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return stickError("write", err, folder);
    }
    // Both names are in one folder, so the rename replaces the old export in a single step.
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int err = errno;
        ::unlink(temporary.c_str());
        return stickError("write", err, folder);
    }
    // The new name is on the stick only once its folder is.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {true, {}};
}

// Records read per visit of the store while exporting.
constexpr size_t kExportPage = 2000;

} // namespace

ExportResult writeShutdownExport(const std::vector<ShutdownRecord>& records, const std::string& folder)
{
    bool given = false;
    return writeExportFile(
        folder,
        [&](std::string* piece) {
            // The whole text is one piece, and the second call ends the file. An empty list still
            // gives a file, with nothing in it.
            if (given)
                return false;
            given = true;
            *piece = shutdownExportText(records);
            return true;
        },
        nullptr);
}

ExportResult exportShutdownHistory(ShutdownStore& store, const std::string& folder)
{
    // A page at a time, each page after the last record of the one before: the store
    // is held a moment per page and never while the stick is written, and only one page
    // is in memory.
    std::vector<ShutdownRecord> records;
    int64_t lastId = 0;
    // Id 0 asks for the first page. It is read before the stick is touched, so an unreadable store
    // leaves the stick as it was.
    StoreError error = store.readPage(ShutdownSort::byDateTime, {}, 0, kExportPage, &records, &lastId);
    if (!error.ok())
        return {false, storeErrorMessage(error)};
    ExportResult failed{true, {}};
    bool first = true;
    return writeExportFile(
        folder,
        [&](std::string* piece) {
            if (!first) {
                // A short page was the last one. 4500 records come as 2000, 2000 and 500 and then
                // stop here; 4000 need a third read, which returns nothing.
                if (records.size() < kExportPage)
                    return false;
                // A copy, because readPage empties records before it uses the key.
                const ShutdownRecord after = records.back();
                error = store.readPage(ShutdownSort::byDateTime, after, lastId, kExportPage, &records, &lastId);
                if (!error.ok()) {
                    failed = {false, storeErrorMessage(error)};
                    return false;
                }
            }
            first = false;
            piece->clear();
            for (const ShutdownRecord& r : records)
                *piece += exportLine(r);
            return !records.empty();
        },
        &failed);
}

ExportResult exportShutdownHistory() { return exportShutdownHistory(shutdownStore(), usbStickPath()); }

bool clearShutdownHistory()
{
    const bool ok = shutdownStore().clear();
    // Done after a failure too, so the count shown is that of whatever the store now holds.
    refreshShutdownCount();
    return ok;
}

QString takeStoreReplacedNotice()
{
    const std::string aside = shutdownStore().takeKeptAside();
    const std::string planted = shutdownStore().takeNotice();
    // With no store file set aside, what is left to tell is the store's notice about a companion
    // file; its text comes without the final full stop.
    if (aside.empty())
        return planted.empty() ? QString() : QString::fromStdString(planted) + QLatin1Char('.');
    const QString name = QStringLiteral("\"%1\"").arg(QString::fromStdString(aside));
    QString notice = text::fetchText(kStoreReplacedText);
    if (notice.isEmpty())
        notice = QStringLiteral("The shutdown history could not be read. It was kept as %s and a new, empty history "
                                "was started.");
    // A language text without the place for the name still names the file.
    return notice.contains(QLatin1String("%s")) ? notice.replace(QLatin1String("%s"), name)
                                                : notice + QLatin1Char(' ') + name;
}

} // namespace logs
