#pragma once
// The shutdown history's store: one SQLite file with one table of records (warning
// text, node name, local date and time) and an index per sort order. Every operation
// runs under one lock, so the writer thread, the list, the count and the export never
// overlap. The connection is kept between operations while the file stays the one it
// opened (a commit then costs one sync of the log); release() closes it.
//
// A file that is not a database of ours (damaged card, foreign file) is moved aside
// under a dated name and a new, empty store takes its place; nothing of it is deleted.
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace logs {

// One record. `recorded` is the panel's local date and time as a file time: 100 ns
// steps since 1601-01-01 00:00, with no time-zone shift.
struct ShutdownRecord {
    QString warningText; // at most 149 characters
    QString nodeName;
    int64_t recorded = 0;
    bool operator==(const ShutdownRecord&) const = default;
};

// The three sort orders; each is ascending and case-sensitive over its three keys.
enum class ShutdownSort : int {
    byWarning = 0, // warning text, node name, date/time
    byNode = 1,    // node name, warning text, date/time
    byDateTime = 2 // date/time, warning text, node name
};
constexpr int kShutdownSortCount = 3;

// Where an operation failed, with SQLite's (extended) result code.
struct StoreError {
    enum class Stage { none, open, query };
    Stage stage = Stage::none;
    int code = 0;
    bool ok() const { return stage == Stage::none; }
};

class ShutdownStore {
public:
    explicit ShutdownStore(std::string path = {});
    ~ShutdownStore();
    ShutdownStore(const ShutdownStore&) = delete;
    ShutdownStore& operator=(const ShutdownStore&) = delete;

    // The host path of the store file; set before the first use.
    void setPath(std::string path);
    std::string path() const;

    // Start-up: opens or creates the store and checks the whole file; a damaged or
    // foreign file is kept aside. Returns the record count, or -1 when the store
    // cannot be used (no folder, no permission).
    int open();

    // Appends records in one transaction: all of them are committed, or none.
    StoreError append(const std::vector<ShutdownRecord>& records);

    // The record count, or -1.
    int count();

    // Calls `each` for every record in the ascending order of `sort` (ties in the
    // order they were recorded). Runs under the store's lock: `each` must not use it.
    StoreError read(ShutdownSort sort, const std::function<void(const ShutdownRecord&)>& each);

    // The record ids in the ascending order of `sort` (ties in the order they were
    // recorded): 8 bytes a record, so a long history can be listed without holding its
    // texts.
    StoreError readIds(ShutdownSort sort, std::vector<int64_t>* ids);
    // The records of `ids`, in that order; an id no longer in the store (cleared
    // meanwhile) gives no record. `found` receives the ids that gave one.
    StoreError readRecords(const std::vector<int64_t>& ids, std::vector<ShutdownRecord>* records,
                           std::vector<int64_t>* found = nullptr);

    // Up to `limit` records in the ascending order of `sort` that come after the record
    // `after` with id `afterId` (from the start when afterId is 0); *lastId receives the
    // id of the last one. Reading a long history page by page holds the store a moment
    // per page only.
    StoreError readPage(ShutdownSort sort, const ShutdownRecord& after, int64_t afterId, size_t limit,
                        std::vector<ShutdownRecord>* records, int64_t* lastId);

    // Up to `limit` records in the list's order (the descending order of `sort`: by
    // date/time the newest first) after the first `skip` of it, and the record count.
    // Each page is read from the nearer end of the order, so a page at either end
    // costs a moment whatever the history's length.
    StoreError readListPage(ShutdownSort sort, size_t skip, size_t limit, std::vector<ShutdownRecord>* records,
                            int64_t* total);

    // Deletes the store file and creates a new, empty one. Returns false when a new
    // store could not be created.
    bool clear();

    // The name a damaged or foreign file was kept under since the last call (empty
    // when none); each event is reported once.
    std::string takeKeptAside();

    // Closes the kept connection: the log is folded into the file and removed.
    void release();

    // What keeps the store from being used now (a planted object beside it that cannot
    // be removed), empty when nothing known.
    std::string problem() const;
    // The last object found planted beside the store and removed ("ShutdownHistoryDB-wal
    // was a symbolic link, ..."), empty when none; takeNotice() gives each event once.
    std::string notice() const;
    std::string takeNotice();

private:
    struct Connection;
    struct FileId {
        unsigned long long device = 0, inode = 0, size = 0;
        long long modified = 0;
        bool operator==(const FileId&) const = default;
    };
    bool connectLocked(Connection& c, bool checkWhole, StoreError* error);
    bool keepAsideLocked();
    bool clearPlantedCompanionsLocked();
    Connection* acquireLocked(bool checkWhole, StoreError* error);
    void releaseLocked();
    FileId fileIdLocked() const;
    // Runs op on the connection; a file found damaged while working is examined anew
    // (and kept aside) and op runs once more when `retry` allows it.
    StoreError runLocked(bool checkWhole, bool retry, const std::function<StoreError(Connection&)>& op);

    mutable std::mutex mutex_; // one lock around every use of the store
    std::string path_;
    std::string keptAside_;
    std::string problem_, notice_;
    bool noticePending_ = false;
    std::unique_ptr<Connection> kept_;
    FileId keptFile_;
};

// Names of the files SQLite keeps beside the store: the write-ahead log, its index and
// the rollback journal of older files.
std::vector<std::string> storeCompanionFiles(const std::string& path);

} // namespace logs
