/*
 * Keeps shutdown records in one SQLite file and gives them back sorted, paged or by id. The public
 * calls that touch the database take the mutex and pass their work to runLocked, which gets a
 * connection from acquireLocked, runs the work and can repeat it once after damage. acquireLocked
 * reuses the kept connection while the file on disk is unchanged; otherwise connectLocked opens
 * the file, has examine judge it, and creates the schema or moves a bad file aside. Callbacks and
 * result vectors are filled with the mutex held.
 */
#include "logs/ShutdownStore.h"

#include "platform/Clock.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <utility>

namespace logs {

namespace {

// "TDSH" in the file header marks a store of ours.
constexpr int kApplicationId = 0x54445348;
// Written to user_version when a store is created; examine goes by the application id and the
// schema text and does not read it.
constexpr int kSchemaVersion = 1;
// How long SQLite waits for another connection's lock before it gives up with SQLITE_BUSY. The
// store's mutex stays held meanwhile, so other callers wait as well.
constexpr int kBusyTimeoutMs = 2000;
// In UTF-16 units, applied both when a text is stored and when it is read.
constexpr int kMaxTextLength = 149;

// examine compares these texts exactly with the ones SQLite keeps in the file. Even a changed
// space in one of the statements would make existing stores foreign and have them set aside.
struct SchemaObject {
    const char* type;
    const char* name;
    const char* sql;
};

// Exactly what the file must hold; anything else (another table, a view, a trigger)
// makes it a foreign file that is kept aside rather than trusted.
constexpr std::array<SchemaObject, 4> kSchema = {{
    {"table", "shutdown_history",
     "CREATE TABLE shutdown_history(id INTEGER PRIMARY KEY, warning TEXT NOT NULL, node TEXT NOT NULL, "
     "recorded INTEGER NOT NULL)"},
    {"index", "shutdown_by_warning", "CREATE INDEX shutdown_by_warning ON shutdown_history(warning, node, recorded)"},
    {"index", "shutdown_by_node", "CREATE INDEX shutdown_by_node ON shutdown_history(node, warning, recorded)"},
    {"index", "shutdown_by_time", "CREATE INDEX shutdown_by_time ON shutdown_history(recorded, warning, node)"},
}};

// Ties are broken by the row id, so records with equal keys keep the order in which
// they were recorded.
constexpr std::array<const char*, kShutdownSortCount> kOrderBy = {
    "warning, node, recorded, id",
    "node, warning, recorded, id",
    "recorded, warning, node, id",
};

// Owns one prepared statement; finalizing a null one does nothing, so an early return before or
// after a failed prepare needs no extra care.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

// Overwrites s.stmt without finalizing it, so a Statement used twice must be finalized and set to
// null in between, as readIds and readListPage do.
int prepare(sqlite3* db, const std::string& sql, Statement& s)
{
    return sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &s.stmt, nullptr);
}

int exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

QString columnText(sqlite3_stmt* s, int column)
{
    const auto* chars = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
    if (!chars)
        return {};
    // Asked for after the text: the length is then that of the UTF-16 form, in bytes.
    const int units = sqlite3_column_bytes16(s, column) / 2;
    return QString::fromUtf16(chars, std::min(units, kMaxTextLength));
}

void bindText(sqlite3_stmt* s, int index, const QString& text)
{
    const QString cut = text.left(kMaxTextLength);
    // SQLITE_TRANSIENT makes SQLite take its own copy, because cut is gone when this returns. The
    // length is in bytes, two per unit.
    sqlite3_bind_text16(s, index, cut.utf16(), static_cast<int>(cut.size() * 2), SQLITE_TRANSIENT);
}

// Tells a bad file from a bad moment: a busy lock or a read error is not damage and must not cost
// the file its place. The low byte is the primary code, so 267 (11 + 256) still counts as
// SQLITE_CORRUPT.
bool isDamage(int rc)
{
    const int primary = rc & 0xFF;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// fresh gets a schema and ours is used as it is; foreign and damaged files are set aside, and
// failed leaves the file where it is and reports the error.
enum class FileState { ours, fresh, foreign, damaged, failed };

FileState examine(sqlite3* db, bool checkWhole, int* rc)
{
    // sqlite3_open_v2 does not read the file yet, so a file that is no database shows itself here
    // at the earliest.
    Statement appId;
    *rc = prepare(db, "PRAGMA application_id", appId);
    if (*rc == SQLITE_OK)
        *rc = sqlite3_step(appId.stmt);
    if (*rc != SQLITE_ROW)
        return isDamage(*rc) ? FileState::damaged : FileState::failed;
    const int id = sqlite3_column_int(appId.stmt, 0);

    Statement schema;
    *rc = prepare(db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name", schema);
    if (*rc != SQLITE_OK)
        return isDamage(*rc) ? FileState::damaged : FileState::failed;
    std::vector<std::array<std::string, 3>> found;
    while ((*rc = sqlite3_step(schema.stmt)) == SQLITE_ROW) {
        std::array<std::string, 3> row;
        for (int c = 0; c < 3; ++c) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(schema.stmt, c));
            // SQLite keeps no SQL text for the indexes it makes by itself; an empty string stands
            // for that.
            row[c] = t ? t : "";
        }
        found.push_back(std::move(row));
    }
    if (*rc != SQLITE_DONE)
        return isDamage(*rc) ? FileState::damaged : FileState::failed;
    // A file just created has no objects and application id 0. Objects with id 0 belong to some
    // other program's database, and fall to the foreign case below.
    if (found.empty() && id == 0)
        return FileState::fresh;
    if (id != kApplicationId || found.size() != kSchema.size())
        return FileState::foreign;
    std::vector<std::array<std::string, 3>> expected;
    for (const SchemaObject& o : kSchema)
        expected.push_back({o.type, o.name, o.sql});
    // The same order as the query's ORDER BY name: shutdown_by_node, shutdown_by_time,
    // shutdown_by_warning, shutdown_history. Without it equal schemas would compare as different.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) { return a[1] < b[1]; });
    if (found != expected)
        return FileState::foreign;

    // quick_check reads through the whole file, so it is left to the calls that ask for it:
    // opening, clearing, and the second round after damage. Its first row is either ok or the
    // first problem found.
    if (checkWhole) {
        Statement check;
        *rc = prepare(db, "PRAGMA quick_check", check);
        if (*rc == SQLITE_OK)
            *rc = sqlite3_step(check.stmt);
        if (*rc != SQLITE_ROW)
            return isDamage(*rc) ? FileState::damaged : FileState::failed;
        const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.stmt, 0));
        if (!verdict || std::string(verdict) != "ok")
            return FileState::damaged;
    }
    *rc = SQLITE_OK;
    return FileState::ours;
}

int createSchema(sqlite3* db)
{
    // The write-ahead log keeps a committed record whole through a power cut; the mode
    // is kept in the file.
    int rc = exec(db, "PRAGMA journal_mode=WAL");
    if (rc != SQLITE_OK)
        return rc;
    // Comes after the journal mode, which SQLite cannot switch to WAL inside a transaction.
    rc = exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK)
        return rc;
    for (const SchemaObject& o : kSchema) {
        rc = exec(db, o.sql);
        if (rc != SQLITE_OK)
            break;
    }
    if (rc == SQLITE_OK) {
        // Set in the same transaction as the tables. A power cut leaves either an empty file or a
        // complete store, never tables without the id, which would count as foreign.
        const std::string ids = "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                "; PRAGMA user_version=" + std::to_string(kSchemaVersion);
        rc = exec(db, ids.c_str());
    }
    if (rc == SQLITE_OK)
        rc = exec(db, "COMMIT");
    // rc keeps the first failure; the result of the rollback is dropped.
    if (rc != SQLITE_OK)
        exec(db, "ROLLBACK");
    return rc;
}

// lstat looks at the name itself, so a link that leads nowhere also exists.
bool pathExists(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

// stat follows links: a link to a regular file passes, while a link that leads nowhere does not.
bool isRegularFile(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Gives names such as ShutdownHistoryDB.damaged-20261205-150742. When that is taken, as with two
// files in one second, -2, -3 and so on are tried.
std::string datedAsideName(const std::string& path)
{
    const platform::LocalTime t = platform::localTime();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, ".damaged-%04d%02d%02d-%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    std::string name = path + stamp;
    for (int n = 2; pathExists(name) && n < 1000; ++n)
        name = path + stamp + "-" + std::to_string(n);
    return name;
}

} // namespace

std::vector<std::string> storeCompanionFiles(const std::string& path)
{
    return {path + "-wal", path + "-shm", path + "-journal"};
}

// Sole owner of a database handle, hence not copyable. close sets db to null, so it can be called
// repeatedly and connectLocked can open the same object again for its second round.
struct ShutdownStore::Connection {
    sqlite3* db = nullptr;
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }
    void close()
    {
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }
};

// Only notes the path; the file is opened by the first call that needs it.
ShutdownStore::ShutdownStore(std::string path) : path_(std::move(path)) {}

// Takes no lock: no other thread may still be using the store at this point.
ShutdownStore::~ShutdownStore() { releaseLocked(); }

void ShutdownStore::setPath(std::string path)
{
    std::lock_guard lock(mutex_);
    // Setting the same path again keeps the open connection.
    if (path != path_)
        releaseLocked();
    path_ = std::move(path);
}

std::string ShutdownStore::path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

std::string ShutdownStore::takeKeptAside()
{
    std::lock_guard lock(mutex_);
    return std::exchange(keptAside_, std::string());
}

void ShutdownStore::release()
{
    std::lock_guard lock(mutex_);
    releaseLocked();
}

// Like the other methods with this ending, it expects the caller to hold mutex_. Dropping the
// connection closes the database.
void ShutdownStore::releaseLocked() { kept_.reset(); }

// A replaced file shows by its device or inode, a rewritten one by its size or modification time.
// A missing file gives an empty id.
ShutdownStore::FileId ShutdownStore::fileIdLocked() const
{
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0)
        return {};
    return {static_cast<unsigned long long>(st.st_dev), static_cast<unsigned long long>(st.st_ino),
            static_cast<unsigned long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

ShutdownStore::Connection* ShutdownStore::acquireLocked(bool checkWhole, StoreError* error)
{
    // The kept connection serves only while nobody else has replaced or rewritten the
    // file; otherwise the file is opened and examined anew.
    if (kept_) {
        const bool unchanged = fileIdLocked() == keptFile_;
        if (unchanged && !checkWhole)
            return kept_.get();
        // Folding our log into a file rewritten behind our back would write our pages
        // into it: the log stays for the file's next examination instead.
        if (!unchanged)
            sqlite3_db_config(kept_->db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // The old connection is closed before the path is opened again. If connecting fails, kept_
    // stays empty and the next call starts afresh.
    releaseLocked();
    auto c = std::make_unique<Connection>();
    if (!connectLocked(*c, checkWhole, error))
        return nullptr;
    kept_ = std::move(c);
    return kept_.get();
}

// op may run twice, so it has to reset its own results at the start. Take count on a corrupt file:
// the first round fails with SQLITE_CORRUPT, the second examines the whole file, sets it aside and
// counts 0 in a new store. Errors other than damage come back at once, as they do when retry is
// false.
StoreError ShutdownStore::runLocked(bool checkWhole, bool retry, const std::function<StoreError(Connection&)>& op)
{
    StoreError error;
    for (int round = 0; round < 2; ++round) {
        Connection* c = acquireLocked(checkWhole, &error);
        if (!c)
            return error;
        error = op(*c);
        if (error.ok()) {
            // Taken after the work, because our own commits can change the file's size and time;
            // an id from before would make the next call take them for someone else's.
            keptFile_ = fileIdLocked();
            return error;
        }
        // After any failure the next round or call opens the file anew.
        releaseLocked();
        if (!retry || !isDamage(error.code))
            return error;
        checkWhole = true;
    }
    return error;
}

bool ShutdownStore::keepAsideLocked()
{
    const std::string aside = datedAsideName(path_);
    if (::rename(path_.c_str(), aside.c_str()) != 0)
        return false;
    // The log and journal belong to the file they were written for.
    for (const char* suffix : {"-wal", "-journal"}) {
        // Renamed along with the store, so that SQLite still finds the log beside the file under
        // its new name. The -shm index is deleted because SQLite can rebuild it from the log.
        const std::string from = path_ + suffix;
        if (pathExists(from))
            ::rename(from.c_str(), (aside + suffix).c_str());
    }
    ::unlink((path_ + "-shm").c_str());
    // Only the file name is kept for the notice, not its folder.
    const size_t slash = aside.rfind('/');
    keptAside_ = slash == std::string::npos ? aside : aside.substr(slash + 1);
    return true;
}

bool ShutdownStore::clearPlantedCompanionsLocked()
{
    // SQLite makes its log, index and journal as plain files; anything else under their
    // names (a link to elsewhere, a pipe, a folder) was put there, and SQLite would
    // write through it or fail without a word. It goes, and the operator is told.
    for (const std::string& companion : storeCompanionFiles(path_)) {
        struct stat st {};
        // lstat sees a link as a link instead of what it points to. A missing companion is the
        // normal case and is passed over, as is a regular file.
        if (::lstat(companion.c_str(), &st) != 0 || S_ISREG(st.st_mode))
            continue;
        const std::string name = companion.substr(companion.rfind('/') + 1);
        const char* kind = S_ISLNK(st.st_mode) ? "a symbolic link" : S_ISDIR(st.st_mode) ? "a folder"
                                                : S_ISFIFO(st.st_mode) ? "a named pipe" : "not a file";
        const bool folder = S_ISDIR(st.st_mode);
        // unlink does not remove a folder, and a folder may hold something, so it gets a dated
        // name instead.
        const bool cleared = folder ? ::rename(companion.c_str(), datedAsideName(companion).c_str()) == 0
                                    : ::unlink(companion.c_str()) == 0;
        if (!cleared) {
            problem_ = name + " beside the shutdown history is " + kind + " and cannot be removed";
            return false;
        }
        notice_ = name + " beside the shutdown history was " + kind + ", not a file of the history; it was " +
                  (folder ? "moved aside" : "removed") + " and the history kept";
        noticePending_ = true;
    }
    // Reached only when nothing is left in the way, so an earlier problem is over.
    problem_.clear();
    return true;
}

std::string ShutdownStore::problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

std::string ShutdownStore::notice() const
{
    std::lock_guard lock(mutex_);
    return notice_;
}

// Gives the text once per event; notice() goes on returning it, since only the pending flag is
// cleared.
std::string ShutdownStore::takeNotice()
{
    std::lock_guard lock(mutex_);
    if (!noticePending_)
        return {};
    noticePending_ = false;
    return notice_;
}

bool ShutdownStore::connectLocked(Connection& c, bool checkWhole, StoreError* error)
{
    *error = {};
    if (path_.empty()) {
        *error = {StoreError::Stage::open, SQLITE_CANTOPEN};
        return false;
    }
    if (!clearPlantedCompanionsLocked()) {
        *error = {StoreError::Stage::open, SQLITE_CANTOPEN};
        return false;
    }
    // A second round follows keeping a bad file aside, on the new file.
    for (int round = 0; round < 2; ++round) {
        // A folder, a pipe or a link that leads nowhere under the store's own name is set aside,
        // and the open below then creates a new file.
        if (pathExists(path_) && !isRegularFile(path_)) {
            if (!keepAsideLocked()) {
                *error = {StoreError::Stage::open, SQLITE_CANTOPEN};
                return false;
            }
        }
        c.close();
        int rc = sqlite3_open_v2(path_.c_str(), &c.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // SQLite usually hands out a handle even when opening fails. It carries the detailed code
        // and still has to be closed.
        if (rc != SQLITE_OK) {
            *error = {StoreError::Stage::open, c.db ? sqlite3_extended_errcode(c.db) : rc};
            c.close();
            return false;
        }
        // From here on result codes carry extra detail above the low byte, which is why isDamage
        // masks them.
        sqlite3_extended_result_codes(c.db, 1);
        sqlite3_busy_timeout(c.db, kBusyTimeoutMs);
        // Whatever a file holds, its schema never runs code of its own in our queries.
        sqlite3_db_config(c.db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
        sqlite3_db_config(c.db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
        sqlite3_db_config(c.db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
        sqlite3_db_config(c.db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);

        switch (examine(c.db, checkWhole, &rc)) {
        case FileState::fresh:
            rc = createSchema(c.db);
            if (rc != SQLITE_OK) {
                *error = {StoreError::Stage::open, rc};
                c.close();
                return false;
            }
            // A new store needs the next step as much as an old one: synchronous belongs to the
            // connection and is not kept in the file.
            [[fallthrough]];
        case FileState::ours:
            // FULL: a commit returns only once the log is on the card, so a record
            // that was committed survives a power cut.
            rc = exec(c.db, "PRAGMA synchronous=FULL");
            if (rc != SQLITE_OK) {
                *error = {StoreError::Stage::open, rc};
                c.close();
                return false;
            }
            return true;
        case FileState::foreign:
        case FileState::damaged:
            // Kept aside as found: closing must not fold a log into it.
            sqlite3_db_config(c.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            c.close();
            if (!keepAsideLocked()) {
                *error = {StoreError::Stage::open, SQLITE_NOTADB};
                return false;
            }
            // Leaves only the switch. The path is free now, so the next round creates a file there
            // and finds it fresh.
            break;
        // The contents could not be judged, for instance because of a lock or a read error, so the
        // file stays in place.
        case FileState::failed:
            *error = {StoreError::Stage::open, rc};
            c.close();
            return false;
        }
    }
    *error = {StoreError::Stage::open, SQLITE_NOTADB};
    return false;
}

int ShutdownStore::open()
{
    std::lock_guard lock(mutex_);
    int count = -1;
    // No second round: connecting has just checked the whole file and replaced it if it was bad.
    const StoreError error = runLocked(true, false, [&](Connection& c) -> StoreError {
        Statement s;
        int rc = prepare(c.db, "SELECT count(*) FROM shutdown_history", s);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW)
            return {StoreError::Stage::query, rc};
        count = sqlite3_column_int(s.stmt, 0);
        return {};
    });
    return error.ok() ? count : -1;
}

// One transaction for the whole batch, so either all the records are stored or none. After damage
// the complete batch goes again into the store that follows.
StoreError ShutdownStore::append(const std::vector<ShutdownRecord>& records)
{
    std::lock_guard lock(mutex_);
    return runLocked(false, true, [&](Connection& c) -> StoreError {
        int rc = exec(c.db, "BEGIN IMMEDIATE");
        if (rc != SQLITE_OK)
            return {StoreError::Stage::query, rc};
        {
            // The inner block finalizes the insert before the transaction is ended.
            Statement insert;
            rc = prepare(c.db, "INSERT INTO shutdown_history(warning, node, recorded) VALUES(?1, ?2, ?3)", insert);
            for (size_t i = 0; rc == SQLITE_OK && i < records.size(); ++i) {
                const ShutdownRecord& r = records[i];
                bindText(insert.stmt, 1, r.warningText);
                bindText(insert.stmt, 2, r.nodeName);
                sqlite3_bind_int64(insert.stmt, 3, r.recorded);
                rc = sqlite3_step(insert.stmt);
                // A finished insert reports SQLITE_DONE, which becomes SQLITE_OK to keep the loop
                // going. The detailed code is read before the reset.
                rc = rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(c.db);
                sqlite3_reset(insert.stmt);
            }
        }
        if (rc == SQLITE_OK)
            rc = exec(c.db, "COMMIT");
        if (rc != SQLITE_OK) {
            // A COMMIT that fails, for instance on a lock, can leave the transaction open.
            exec(c.db, "ROLLBACK");
            return {StoreError::Stage::query, rc};
        }
        return {};
    });
}

// Returns -1 when the store cannot be read. A store replaced because of damage during this call
// counts as 0.
int ShutdownStore::count()
{
    std::lock_guard lock(mutex_);
    int count = -1;
    const StoreError error = runLocked(false, true, [&](Connection& c) -> StoreError {
        Statement s;
        int rc = prepare(c.db, "SELECT count(*) FROM shutdown_history", s);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW)
            return {StoreError::Stage::query, rc};
        count = sqlite3_column_int(s.stmt, 0);
        return {};
    });
    return error.ok() ? count : -1;
}

StoreError ShutdownStore::read(ShutdownSort sort, const std::function<void(const ShutdownRecord&)>& each)
{
    const int index = static_cast<int>(sort);
    if (index < 0 || index >= kShutdownSortCount)
        return {StoreError::Stage::query, SQLITE_RANGE};
    std::lock_guard lock(mutex_);
    // Rows already handed to `each` are not handed again: no second round.
    return runLocked(false, false, [&](Connection& c) -> StoreError {
        Statement s;
        const std::string sql =
            std::string("SELECT warning, node, recorded FROM shutdown_history ORDER BY ") + kOrderBy[static_cast<size_t>(index)];
        int rc = prepare(c.db, sql, s);
        if (rc != SQLITE_OK)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        // One object serves all rows, so a callback that wants to keep a record has to copy it.
        ShutdownRecord r;
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            r.warningText = columnText(s.stmt, 0);
            r.nodeName = columnText(s.stmt, 1);
            r.recorded = sqlite3_column_int64(s.stmt, 2);
            each(r);
        }
        if (rc != SQLITE_DONE)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        return {};
    });
}

StoreError ShutdownStore::readIds(ShutdownSort sort, std::vector<int64_t>* ids)
{
    const int index = static_cast<int>(sort);
    // Emptied here for an order that does not exist, and again inside the work, which may run
    // twice.
    ids->clear();
    if (index < 0 || index >= kShutdownSortCount)
        return {StoreError::Stage::query, SQLITE_RANGE};
    std::lock_guard lock(mutex_);
    return runLocked(false, true, [&](Connection& c) -> StoreError {
        ids->clear();
        Statement s;
        // Room for all at once: a vector that doubles its way to a million ids would
        // hold half as much again for a moment.
        if (prepare(c.db, "SELECT count(*) FROM shutdown_history", s) == SQLITE_OK &&
            sqlite3_step(s.stmt) == SQLITE_ROW)
            ids->reserve(static_cast<size_t>(sqlite3_column_int64(s.stmt, 0)));
        // The count only sizes the vector, so its failure is not reported; the query below runs in
        // any case. The null keeps the destructor from finalizing the old statement again.
        sqlite3_finalize(s.stmt);
        s.stmt = nullptr;
        const std::string sql =
            std::string("SELECT id FROM shutdown_history ORDER BY ") + kOrderBy[static_cast<size_t>(index)];
        int rc = prepare(c.db, sql, s);
        if (rc != SQLITE_OK)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
            ids->push_back(sqlite3_column_int64(s.stmt, 0));
        if (rc != SQLITE_DONE)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        return {};
    });
}

// Continues after a given record instead of skipping a number of rows, so the cost of a page does
// not grow with its position, and rows added in between do not shift it. after must not refer into
// *records, which is emptied first. *lastId changes only when rows are found.
StoreError ShutdownStore::readPage(ShutdownSort sort, const ShutdownRecord& after, int64_t afterId, size_t limit,
                                   std::vector<ShutdownRecord>* records, int64_t* lastId)
{
    // The keys of each order, as the parameters ?1 warning, ?2 node, ?3 recorded, ?4 id.
    static constexpr std::array<const char*, kShutdownSortCount> kAfter = {"?1, ?2, ?3, ?4", "?2, ?1, ?3, ?4",
                                                                          "?3, ?1, ?2, ?4"};
    const int index = static_cast<int>(sort);
    records->clear();
    if (index < 0 || index >= kShutdownSortCount)
        return {StoreError::Stage::query, SQLITE_RANGE};
    const auto i = static_cast<size_t>(index);
    std::lock_guard lock(mutex_);
    return runLocked(false, true, [&](Connection& c) -> StoreError {
        records->clear();
        Statement s;
        std::string sql = "SELECT warning, node, recorded, id FROM shutdown_history ";
        // Id 0 means from the start; the ids SQLite assigns begin at 1. The row comparison goes
        // key by key, so after a record with id 5 one with equal texts and time and id 6 still
        // follows.
        if (afterId != 0)
            sql += std::string("WHERE (") + kOrderBy[i] + ") > (" + kAfter[i] + ") ";
        sql += std::string("ORDER BY ") + kOrderBy[i] + " LIMIT ?5";
        int rc = prepare(c.db, sql, s);
        if (rc != SQLITE_OK)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        if (afterId != 0) {
            bindText(s.stmt, 1, after.warningText);
            bindText(s.stmt, 2, after.nodeName);
            sqlite3_bind_int64(s.stmt, 3, after.recorded);
            sqlite3_bind_int64(s.stmt, 4, afterId);
        }
        // The limit stays parameter 5 even when the query has no WHERE part.
        sqlite3_bind_int64(s.stmt, 5, static_cast<sqlite3_int64>(limit));
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
            records->push_back({columnText(s.stmt, 0), columnText(s.stmt, 1), sqlite3_column_int64(s.stmt, 2)});
            *lastId = sqlite3_column_int64(s.stmt, 3);
        }
        if (rc != SQLITE_DONE)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        return {};
    });
}

StoreError ShutdownStore::readListPage(ShutdownSort sort, size_t skip, size_t limit,
                                       std::vector<ShutdownRecord>* records, int64_t* total)
{
    const int index = static_cast<int>(sort);
    records->clear();
    *total = 0;
    if (index < 0 || index >= kShutdownSortCount)
        return {StoreError::Stage::query, SQLITE_RANGE};
    std::string descending = kOrderBy[static_cast<size_t>(index)];
    // Each comma becomes six characters, so the search goes on six further, past the comma just
    // written. The order by time turns into recorded DESC, warning DESC, node DESC, id DESC.
    for (size_t at = descending.find(','); at != std::string::npos; at = descending.find(',', at + 6))
        descending.replace(at, 1, " DESC,");
    descending += " DESC";
    std::lock_guard lock(mutex_);
    return runLocked(false, true, [&](Connection& c) -> StoreError {
        records->clear();
        Statement s;
        int rc = prepare(c.db, "SELECT count(*) FROM shutdown_history", s);
        if (rc == SQLITE_OK)
            rc = sqlite3_step(s.stmt);
        if (rc != SQLITE_ROW)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        const auto count = static_cast<uint64_t>(sqlite3_column_int64(s.stmt, 0));
        *total = static_cast<int64_t>(count);
        sqlite3_finalize(s.stmt);
        s.stmt = nullptr;
        // A page beyond the end is empty and no error; *total is already set.
        if (skip >= count || limit == 0)
            return {};
        const uint64_t take = std::min<uint64_t>(limit, count - skip);
        // The far half of the list is read from its other end (ascending) and turned.
        const bool fromEnd = skip > count / 2;
        // SQLite steps over the offset row by row, so the shorter way is taken. With 100 records,
        // skip 90 and limit 4, the offset is 6: ascending rows 6 to 9 are rows 93 to 90 of the
        // list, and the reversal makes them 90 to 93.
        const uint64_t offset = fromEnd ? count - skip - take : skip;
        const std::string sql = std::string("SELECT warning, node, recorded FROM shutdown_history ORDER BY ") +
                                (fromEnd ? std::string(kOrderBy[static_cast<size_t>(index)]) : descending) +
                                " LIMIT ?1 OFFSET ?2";
        rc = prepare(c.db, sql, s);
        if (rc != SQLITE_OK)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        sqlite3_bind_int64(s.stmt, 1, static_cast<sqlite3_int64>(take));
        sqlite3_bind_int64(s.stmt, 2, static_cast<sqlite3_int64>(offset));
        while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW)
            records->push_back({columnText(s.stmt, 0), columnText(s.stmt, 1), sqlite3_column_int64(s.stmt, 2)});
        if (rc != SQLITE_DONE)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        if (fromEnd)
            std::reverse(records->begin(), records->end());
        return {};
    });
}

// Ids that no longer exist are left out without an error. records and found therefore match each
// other in order and length, but not ids; shutdownRows lines them up again.
StoreError ShutdownStore::readRecords(const std::vector<int64_t>& ids, std::vector<ShutdownRecord>* records,
                                      std::vector<int64_t>* found)
{
    std::lock_guard lock(mutex_);
    return runLocked(false, true, [&](Connection& c) -> StoreError {
        records->clear();
        if (found)
            found->clear();
        Statement s;
        int rc = prepare(c.db, "SELECT warning, node, recorded FROM shutdown_history WHERE id = ?1", s);
        if (rc != SQLITE_OK)
            return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
        for (const int64_t id : ids) {
            sqlite3_bind_int64(s.stmt, 1, id);
            rc = sqlite3_step(s.stmt);
            if (rc == SQLITE_ROW) {
                records->push_back({columnText(s.stmt, 0), columnText(s.stmt, 1), sqlite3_column_int64(s.stmt, 2)});
                if (found)
                    found->push_back(id);
            } else if (rc != SQLITE_DONE) {
                return {StoreError::Stage::query, sqlite3_extended_errcode(c.db)};
            }
            // The statement has to be reset before the next id can be bound.
            sqlite3_reset(s.stmt);
        }
        return {};
    });
}

bool ShutdownStore::clear()
{
    std::lock_guard lock(mutex_);
    // Closes the database first, so that nothing of ours still writes to the files being deleted.
    releaseLocked();
    // The log first: a log left without its file could otherwise be taken for the new
    // file's.
    for (const std::string& companion : storeCompanionFiles(path_))
        ::unlink(companion.c_str());
    // A store file that is already missing is no failure.
    if (::unlink(path_.c_str()) != 0 && errno != ENOENT)
        return false;
    // The empty work makes runLocked connect, and connecting creates the new store. The result
    // tells whether that succeeded.
    return runLocked(true, false, [](Connection&) { return StoreError{}; }).ok();
}

} // namespace logs
