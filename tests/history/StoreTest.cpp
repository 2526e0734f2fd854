// The store file: sort orders, texts of any kind, clearing, and files that are not a
// store of ours.
#include "tests/history/HistorySupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <csignal>
#include <functional>

namespace {

using namespace historytest;
using logs::ShutdownRecord;
using logs::ShutdownSort;
using logs::ShutdownStore;

class Store : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.path().toStdString() + "/ShutdownHistoryDB";
        store_.setPath(path_);
    }
    // Collects the records in the order the store hands them to the callback. A failed read is
    // reported as a test failure, and the records that came before it are still returned.
    std::vector<ShutdownRecord> all(ShutdownSort sort)
    {
        std::vector<ShutdownRecord> out;
        EXPECT_TRUE(store_.read(sort, [&](const ShutdownRecord& r) { out.push_back(r); }).ok());
        return out;
    }
    std::vector<QString> warnings(ShutdownSort sort)
    {
        std::vector<QString> out;
        for (const ShutdownRecord& r : all(sort))
            out.push_back(r.warningText);
        return out;
    }

    // Members are destroyed in reverse order, so the store goes before the temporary folder that
    // holds its file. Keep the folder declared first.
    QTemporaryDir dir_;
    std::string path_;
    ShutdownStore store_;
};

TEST_F(Store, EachSortOrderIsAscendingCaseSensitiveOverItsThreeKeysThenRecordOrder)
{
    // The warning text carries a label so the order reads at a glance.
    const std::vector<ShutdownRecord> records = {
        record("b 1", "MAIN I/O", at(2026, 3, 1, 10, 0)),
        record("B 2", "MAIN I/O", at(2026, 3, 1, 9, 0)),
        record("a 3", "DISPLAY I/O", at(2026, 3, 2, 8, 0)),
        record("a 3", "DISPLAY I/O", at(2026, 3, 1, 8, 0)),
        record("a 3", "FAN/HEATER #1", at(2026, 2, 1, 8, 0)),
        record("b 1", "MAIN I/O", at(2026, 3, 1, 10, 0)), // same keys as the first: record order
    };
    ASSERT_TRUE(store_.append(records).ok());

    struct Case {
        ShutdownSort sort;
        std::vector<int> order; // indexes into records
    };
    // Traced for byWarning: "B 2" comes first because B sorts before a. The three "a 3" records
    // follow, DISPLAY I/O before FAN/HEATER #1, and the two of DISPLAY I/O by time, so 3 (March 1)
    // stands before 2 (March 2). The "b 1" pair, 0 and 5, ends the list.
    const Case cases[] = {
        // Upper case before lower case; then node; then time.
        {ShutdownSort::byWarning, {1, 3, 2, 4, 0, 5}},
        {ShutdownSort::byNode, {3, 2, 4, 1, 0, 5}},
        {ShutdownSort::byDateTime, {4, 3, 1, 0, 5, 2}},
    };
    for (const Case& c : cases) {
        const std::vector<ShutdownRecord> got = all(c.sort);
        ASSERT_EQ(got.size(), records.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i], records[static_cast<size_t>(c.order[i])]) << "sort " << static_cast<int>(c.sort) << " position " << i;
    }
    EXPECT_EQ(store_.count(), 6);
}

TEST_F(Store, TextsOfAnyKindComeBackAsTheyWentIn)
{
    // A text holds at most 149 characters. This one fills that limit exactly and must come back
    // whole, although in UTF-8 it takes 298 bytes: the limit counts characters, not bytes. The 200
    // characters of the next text are cut to 149.
    const QString cyrillic149 = QString(149, QChar(0x0416));
    const QString tooLong = QString(200, QLatin1Char('x'));
    const std::vector<QString> texts = {
        QStringLiteral("QUOTE ' AND \" DOUBLE"),
        QStringLiteral("100% %s %d %n PERCENT"),
        QStringLiteral("'); DROP TABLE shutdown_history; --"),
        cyrillic149,
        QString::fromUtf8("\xF0\x9F\x94\xA5 EMOJI \xE2\x82\xAC"),
        QStringLiteral("NUL\0INSIDE").left(10),
        QString(),
    };
    std::vector<ShutdownRecord> records;
    // Each record is a minute later than the one before, so reading by time returns them in the
    // order of texts and the index i fits both lists. The long text is dated a day later and so
    // comes last.
    for (size_t i = 0; i < texts.size(); ++i)
        records.push_back(record(texts[i], texts[i], at(2026, 1, 1, 0, static_cast<int>(i))));
    records.push_back(record(tooLong, QStringLiteral("N"), at(2026, 1, 2, 0, 0)));
    ASSERT_TRUE(store_.append(records).ok());

    const std::vector<ShutdownRecord> got = all(ShutdownSort::byDateTime);
    ASSERT_EQ(got.size(), records.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The text with a NUL inside must keep all ten characters; handled as a C string it would
        // end after three. A null QString equals an empty one here, so the last text may come back
        // as either.
        EXPECT_EQ(got[i].warningText, texts[i]) << i;
        EXPECT_EQ(got[i].nodeName, texts[i]) << i;
    }
    EXPECT_EQ(got.back().warningText, tooLong.left(149));
    // The table is still there after the text that tried to drop it.
    EXPECT_EQ(store_.count(), static_cast<int>(records.size()));
}

TEST_F(Store, ClearLeavesANewEmptyStoreThatRecordsAgain)
{
    ASSERT_EQ(store_.open(), 0);
    ASSERT_TRUE(store_.append({record("A", "MAIN I/O", at(2026, 1, 1, 1, 1))}).ok());
    ASSERT_EQ(store_.count(), 1);
    ASSERT_TRUE(store_.clear());
    EXPECT_EQ(store_.count(), 0);
    // Clearing is a wish of the caller, not damage, so the old file must not turn up as one kept
    // aside.
    EXPECT_TRUE(store_.takeKeptAside().empty());
    ASSERT_TRUE(store_.append({record("B", "MAIN I/O", at(2026, 1, 1, 1, 2))}).ok());
    EXPECT_EQ(warnings(ShutdownSort::byDateTime), std::vector<QString>{QStringLiteral("B")});
}

TEST_F(Store, ReleasedItLeavesOnlyTheFileAndAnotherProgramsChangeIsSeen)
{
    ASSERT_EQ(store_.open(), 0);
    ASSERT_TRUE(store_.append({record("A", "MAIN I/O", at(2026, 1, 1, 1, 1))}).ok());
    // SQLite folds the write-ahead log into the database when the last connection closes, and then
    // deletes the log and its index. A companion file still present would mean that a connection
    // was left open.
    store_.release();
    // The close folds the log into the file: only the file is left.
    for (const std::string& companion : logs::storeCompanionFiles(path_))
        EXPECT_FALSE(QFile::exists(QString::fromStdString(companion))) << companion;

    // Kept open, it still notices a file replaced behind its back.
    ASSERT_EQ(store_.count(), 1);
    // A second store object plays the other program. A connection to a file that has been replaced
    // would go on reading the old one and answer 1, so the count of 2 shows that store_ looks at
    // the path again.
    ShutdownStore other(path_);
    ASSERT_TRUE(other.clear());
    ASSERT_TRUE(other.append({record("B", "MAIN I/O", 0), record("C", "MAIN I/O", 0)}).ok());
    EXPECT_EQ(store_.count(), 2);
}

// Files found where the store should be. Each is kept aside with its bytes unchanged,
// and a new store works in its place.
struct HostileFile {
    const char* name;
    // Builds the file at the path. False means that it could not be built, which stops the test
    // before it can judge the store by the wrong file.
    std::function<bool(const std::string& path)> make;
};

// Adds n records through a store of its own, which is gone when the function returns, so callers
// can then change the bytes of the file. The seconds start again after 60 records, so with 400
// many share a time; their texts still differ.
bool makeStoreWithRecords(const std::string& path, int n)
{
    ShutdownStore s(path);
    std::vector<ShutdownRecord> rs;
    for (int i = 0; i < n; ++i)
        rs.push_back(record(QStringLiteral("0E%1 WARNING").arg(i, 2, 10, QLatin1Char('0')), "MAIN I/O", at(2026, 1, 1, 0, 0, i % 60)));
    return s.append(rs).ok();
}

const HostileFile kHostileFiles[] = {
    {"random bytes", [](const std::string& p) { return writeAll(p, QByteArray(5000, '\x5A')); }},
    {"a text file", [](const std::string& p) { return writeAll(p, "0E05 MAIN I/O;Dec 05, 2026;3:07 PM;\n"); }},
    {"a damaged header",
     [](const std::string& p) {
         if (!makeStoreWithRecords(p, 20))
             return false;
         QByteArray b = readAll(p);
         // An SQLite file begins with a fixed 16-byte signature. With it zeroed the file is no
         // longer taken for a database, though the records behind it are intact.
         b.replace(0, 16, QByteArray(16, '\0'));
         return writeAll(p, b);
     }},
    {"a cut-off file",
     [](const std::string& p) {
         if (!makeStoreWithRecords(p, 400))
             return false;
         QByteArray b = readAll(p);
         // The extra 100 bytes put the cut inside a page: a file of 40960 bytes would end at
         // 20580. The 400 records make the file long enough for the missing half to hold data.
         return writeAll(p, b.left(b.size() / 2 + 100));
     }},
    {"damaged pages",
     [](const std::string& p) {
         if (!makeStoreWithRecords(p, 400))
             return false;
         QByteArray b = readAll(p);
         // Starts in the second 4096-byte page, at offset 4104, then 8200 and so on. The first
         // page, with the file header, stays intact, so the damage shows only when the pages
         // behind it are examined.
         for (qsizetype i = 4096 + 8; i < b.size(); i += 4096)
             b.replace(i, 64, QByteArray(64, '\xFF'));
         return writeAll(p, b);
     }},
    {"another program's database",
     [](const std::string& p) { return runSql(p, "CREATE TABLE accounts(name TEXT, secret TEXT); INSERT INTO accounts VALUES('a','b');"); }},
    {"our table with a trigger added",
     [](const std::string& p) {
         // The data and the table are good here, but the trigger would delete each new record as
         // soon as it was inserted. The store therefore has to compare the objects in the file
         // with its own, not just find its table.
         return makeStoreWithRecords(p, 3) &&
                runSql(p, "CREATE TRIGGER wipe AFTER INSERT ON shutdown_history BEGIN DELETE FROM shutdown_history; END;");
     }},
    {"our table with an index missing",
     [](const std::string& p) { return makeStoreWithRecords(p, 3) && runSql(p, "DROP INDEX shutdown_by_node;"); }},
    {"a folder", [](const std::string& p) { return QDir().mkpath(QString::fromStdString(p) + "/inside"); }},
};

TEST_F(Store, AFileThatIsNotAStoreOfOursIsKeptAsideAndANewStoreStarts)
{
    for (const HostileFile& h : kHostileFiles) {
        SCOPED_TRACE(h.name);
        // Each round starts in an empty folder; otherwise the file kept aside in the round before
        // would still be there.
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        ASSERT_TRUE(h.make(path_));
        QFileInfo before(QString::fromStdString(path_));
        // QFileInfo remembers what it found. Asking isFile() now, before open() moves the file,
        // keeps the answer for the check further down, when a new store already stands at this
        // path.
        const QByteArray bytes = before.isFile() ? readAll(path_) : QByteArray();

        EXPECT_EQ(store_.open(), 0);
        const std::string aside = store_.takeKeptAside();
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(aside.rfind("ShutdownHistoryDB.damaged-", 0), 0u) << aside;
        const std::string asidePath = dir_.path().toStdString() + "/" + aside;
        if (before.isFile())
            EXPECT_EQ(readAll(asidePath), bytes) << "the kept file is the file as found";
        else
            EXPECT_TRUE(QFileInfo(QString::fromStdString(asidePath)).isDir());
        EXPECT_TRUE(store_.takeKeptAside().empty()) << "said once";

        ASSERT_TRUE(store_.append({record("NEW", "MAIN I/O", at(2026, 5, 5, 5, 5))}).ok());
        EXPECT_EQ(warnings(ShutdownSort::byWarning), std::vector<QString>{QStringLiteral("NEW")});
        // Opened again, the new store must pass the same examination that turned the found file
        // away, and still hold its one record.
        EXPECT_EQ(store_.open(), 1);
        EXPECT_TRUE(store_.takeKeptAside().empty());
    }
}

TEST_F(Store, ObjectsPlantedAsItsLogIndexOrJournalAreRemovedAndSaidAndTheHistoryKept)
{
    QTemporaryDir outside;
    // A file outside the store's folder that the planted links lead to. If the store wrote through
    // a link, the text in this file would change.
    const std::string victim = outside.path().toStdString() + "/victim";
    ASSERT_TRUE(writeAll(victim, "outside"));
    struct Case {
        const char* suffix;
        const char* kind;
        std::function<void(const std::string&)> plant;
    };
    // The cases go wrong in different ways. The first link leads to an existing file that could be
    // overwritten, the second to a name that opening would create. Opening a pipe can block until
    // another process opens its other end. The folder is not empty, so a plain rmdir would not
    // remove it.
    const Case cases[] = {
        {"-wal", "a symbolic link", [&](const std::string& p) { ::symlink(victim.c_str(), p.c_str()); }},
        {"-shm", "a symbolic link", [&](const std::string& p) { ::symlink((victim + "-made").c_str(), p.c_str()); }},
        {"-wal", "a named pipe", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
        {"-journal", "a folder", [](const std::string& p) { QDir().mkpath(QString::fromStdString(p + "/x")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.suffix) + " " + c.kind);
        // The store still holds the files of the round before; it lets go of them before their
        // folder is deleted.
        store_.release();
        QDir(dir_.path()).removeRecursively();
        QDir().mkpath(dir_.path());
        ASSERT_TRUE(makeStoreWithRecords(path_, 3));
        c.plant(path_ + c.suffix);
        // All 3 records must be found: an object beside the file is no reason to put the history
        // itself aside.
        EXPECT_EQ(store_.open(), 3) << store_.problem();
        ASSERT_TRUE(store_.append({record("NEW", "MAIN I/O", at(2026, 5, 5, 5, 5))}).ok());
        EXPECT_EQ(store_.count(), 4);
        const std::string notice = store_.takeNotice();
        EXPECT_NE(notice.find(std::string("ShutdownHistoryDB") + c.suffix + " beside the shutdown history was " + c.kind),
                  std::string::npos)
            << notice;
        EXPECT_TRUE(store_.takeNotice().empty()) << "said once";
        EXPECT_TRUE(store_.takeKeptAside().empty()) << "the history itself is kept";
        EXPECT_EQ(readAll(victim), QByteArray("outside"));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(victim + "-made")));
    }
}

TEST_F(Store, AForeignFileIsKeptAsideWithItsLogUntouched)
{
    // Another program's database whose last changes are still in its log.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    // Without this setting the close would fold the log into the file and delete it, and there
    // would be no log left to test with.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; CREATE TABLE t(x); INSERT INTO t VALUES('theirs');", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // The bytes are taken before open(), since looking into the database with SQLite could already
    // fold the log into it or change it.
    const QByteArray file = readAll(path_), log = readAll(path_ + "-wal");
    ASSERT_FALSE(log.isEmpty());

    EXPECT_EQ(store_.open(), 0);
    const std::string aside = dir_.path().toStdString() + "/" + store_.takeKeptAside();
    EXPECT_EQ(readAll(aside), file);
    // SQLite finds a log by the name of its database plus -wal, so the log has to move along under
    // the new name. Left behind, it would be lost to its owner and lie beside the new store.
    EXPECT_EQ(readAll(aside + "-wal"), log);
    // Theirs, whole: the kept file opens with its log and holds their row.
    sqlite3* kept = nullptr;
    ASSERT_EQ(sqlite3_open(aside.c_str(), &kept), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(kept, "SELECT x FROM t", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "theirs");
    sqlite3_finalize(st);
    sqlite3_close(kept);
}

TEST_F(Store, AnEmptyFileOrAGoodStoreIsUsedAsItIs)
{
    // To SQLite a file of zero bytes is a valid empty database, so the store builds its table in
    // it instead of putting it aside.
    ASSERT_TRUE(writeAll(path_, QByteArray()));
    EXPECT_EQ(store_.open(), 0);
    EXPECT_TRUE(store_.takeKeptAside().empty());

    ASSERT_TRUE(makeStoreWithRecords(path_, 25));
    EXPECT_EQ(store_.open(), 25);
    EXPECT_TRUE(store_.takeKeptAside().empty());
    EXPECT_EQ(filesStartingWith(dir_.path().toStdString(), "ShutdownHistoryDB.damaged").size(), 0);
}

TEST_F(Store, AFileDamagedWhileRunningIsKeptAsideByTheNextWrite)
{
    ASSERT_TRUE(makeStoreWithRecords(path_, 3));
    ASSERT_TRUE(writeAll(path_, QByteArray(8192, '\x11')));
    // Nothing has opened the store before this, so the append itself has to find the damage, move
    // the file away and write to a new one. The count of 1 below is the new record; the 3 older
    // ones went with the damaged file.
    ASSERT_TRUE(store_.append({record("AFTER", "MAIN I/O", at(2026, 5, 5, 5, 5))}).ok());
    EXPECT_FALSE(store_.takeKeptAside().empty());
    EXPECT_EQ(store_.count(), 1);
}

TEST_F(Store, WithoutItsFolderEveryOperationFailsQuietly)
{
    store_.setPath(dir_.path().toStdString() + "/missing/ShutdownHistoryDB");
    // -1 says that the store could not be opened, where 0 would mean an empty history.
    EXPECT_EQ(store_.open(), -1);
    EXPECT_EQ(store_.count(), -1);
    const logs::StoreError e = store_.append({record("A", "B", 0)});
    EXPECT_EQ(e.stage, logs::StoreError::Stage::open);
    // SQLite keeps the basic error in the low byte and may add detail above it. For example 526 is
    // 14 + 2 * 256, and the mask leaves 14, which is SQLITE_CANTOPEN.
    EXPECT_EQ(e.code & 0xFF, SQLITE_CANTOPEN);
    EXPECT_FALSE(store_.read(ShutdownSort::byNode, [](const ShutdownRecord&) {}).ok());
    EXPECT_TRUE(store_.takeKeptAside().empty());
}

// A card that is full: the file may not grow. The commit fails as a whole, and what
// was recorded before is untouched.
TEST_F(Store, AFullCardLosesNothingAlreadyRecorded)
{
    ASSERT_TRUE(makeStoreWithRecords(path_, 10));
    ASSERT_EQ(store_.open(), 10);
    // By default this signal ends the process when a write passes the size limit. Ignored, it lets
    // the write fail with an error that the store can report.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // Lowers just the soft limit, so the process may raise it again afterwards. The 50 records
    // hold 7000 characters of text, far more than 2048 bytes can take.
    tight.rlim_cur = 2048;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    std::vector<ShutdownRecord> many;
    for (int i = 0; i < 50; ++i)
        many.push_back(record(QString(140, QLatin1Char('F')), "MAIN I/O", at(2026, 6, 1, 0, 0, i)));
    const logs::StoreError e = store_.append(many);
    // The limit holds for all files this process writes, so it is lifted before anything else is
    // checked or written.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(e.ok());
    // Still 10: the records of the failed append went in together or not at all. The same 50 are
    // then accepted, and 60 shows that none of the first attempt was left behind.
    EXPECT_EQ(store_.open(), 10);
    EXPECT_TRUE(store_.takeKeptAside().empty()) << "a full card is not a damaged file";
    ASSERT_TRUE(store_.append(many).ok());
    EXPECT_EQ(store_.count(), 60);
}

} // namespace
