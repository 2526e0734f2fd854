// The export file on the stick: its format, its order, and a stick that cannot take it.
#include "tests/history/HistorySupport.h"
#include "tests/support/StickFaults.h"
#include "logs/UsbStick.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>
#include <memory>

namespace {

using namespace historytest;
using logs::ShutdownRecord;

// Each case pairs a record with its exact line, so separators, padding and encoding are pinned
// byte for byte.
TEST(HistoryExportLine, FourFieldsEachEndedBySemicolonThenLineFeed)
{
    // 15:07 on 5 December checks both time rules at once: the day is padded to two digits (05),
    // while the hour turns to the 12-hour clock without padding (3:07 PM). The midnight case below
    // must give 12:00 AM, not 0:00.
    const int64_t t = at(2026, 12, 5, 15, 7);
    struct Case {
        ShutdownRecord r;
        std::string line;
    };
    const QString cyrillic = QString::fromUtf8("\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB3\xD1\x80\xD0\xB5\xD0\xB2");
    // Empty texts still leave their semicolons, so a line keeps four fields whatever is in them.
    // Percent signs and quotes pass through unescaped.
    const Case cases[] = {
        {record("0E05 REAR AUGER OVERLOAD", "MAIN I/O", t), "0E05 REAR AUGER OVERLOAD;MAIN I/O;Dec 05, 2026;3:07 PM;\n"},
        {record("", "", at(2026, 1, 1, 0, 0)), ";;Jan 01, 2026;12:00 AM;\n"},
        {record("100% \"QUOTED\"", "Global", t), "100% \"QUOTED\";Global;Dec 05, 2026;3:07 PM;\n"},
        // Texts of any language are written as UTF-8.
        {record(cyrillic, "MOISTURE CONT", t),
         "\xD0\x9F\xD0\xB5\xD1\x80\xD0\xB5\xD0\xB3\xD1\x80\xD0\xB5\xD0\xB2;MOISTURE CONT;Dec 05, 2026;3:07 PM;\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logs::exportLine(c.r), c.line);

    // At most 500 bytes a field, never cutting a character in two.
    const QString euros = QStringLiteral("a") + QString(200, QChar(0x20AC)); // 1 + 600 bytes
    const std::string line = logs::exportLine(record(euros, "N", t));
    const std::string field = line.substr(0, line.find(';'));
    // The letter takes 1 byte and each euro sign 3, so 166 signs reach 1 + 498 = 499 bytes. One
    // more would make 502, over the limit, so the field stops one byte short of 500 with 167 whole
    // characters.
    EXPECT_EQ(field.size(), 499u);
    EXPECT_EQ(QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size())), euros.left(167));
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\r'), std::string::npos);
}

// Each test gets its own temporary directory with the stick folder and the database side by side,
// so a test can delete or block the stick without touching the store.
class Export : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        stick_ = dir_.path().toStdString() + "/Hard Disk2";
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(stick_)));
        store_.setPath(dir_.path().toStdString() + "/ShutdownHistoryDB");
        ASSERT_EQ(store_.open(), 0);
        // A (oldest), B, C, recorded out of order.
        ASSERT_TRUE(store_.append({record("B", "MAIN I/O", at(2026, 7, 2, 8, 0)), record("C", "DISPLAY I/O", at(2026, 7, 3, 8, 0)),
                                   record("A", "MOISTURE CONT", at(2026, 7, 1, 8, 0))})
                        .ok());
    }
    std::string file() const { return stick_ + "/DryerShutdownHistory.txt"; }
    // The dot at the end of the prefix leaves out the finished export itself, so only files named
    // after it with a further suffix are counted.
    QStringList leftovers() const { return filesStartingWith(stick_, "DryerShutdownHistory.txt."); }

    // Members are destroyed in reverse order, so the store goes before the directory that holds
    // its database is removed.
    QTemporaryDir dir_;
    std::string stick_;
    logs::ShutdownStore store_;
};

// The three records of SetUp in date order, although they were appended as B, C, A.
const char* const kABC = "A;MOISTURE CONT;Jul 01, 2026;8:00 AM;\n"
                         "B;MAIN I/O;Jul 02, 2026;8:00 AM;\n"
                         "C;DISPLAY I/O;Jul 03, 2026;8:00 AM;\n";

TEST_F(Export, OldestFirstAndASecondExportReplacesTheFirstWhole)
{
    ASSERT_TRUE(logs::exportShutdownHistory(store_, stick_).ok);
    EXPECT_EQ(readAll(file()), QByteArray(kABC));

    // The second export is one line against three, so any bytes left over from the longer first
    // file would show in the comparison.
    ASSERT_TRUE(store_.clear());
    ASSERT_TRUE(store_.append({record("D", "MAIN I/O", at(2026, 8, 1, 20, 30))}).ok());
    const logs::ExportResult second = logs::exportShutdownHistory(store_, stick_);
    EXPECT_TRUE(second.ok);
    EXPECT_TRUE(second.message.isEmpty());
    EXPECT_EQ(readAll(file()), QByteArray("D;MAIN I/O;Aug 01, 2026;8:30 PM;\n"));
    EXPECT_TRUE(leftovers().isEmpty());
}

// The export reads the store a page at a time; a page boundary inside a run of records
// with equal keys must neither drop nor repeat one.
TEST_F(Export, ALongHistoryIsWrittenWholeAndInOrderAcrossItsPages)
{
    std::vector<ShutdownRecord> many;
    // Only three times occur: i below 2000 falls on 1 July, below 4000 on 2 July, the rest on 3
    // July, all at 8:00 like A, B and C. Text and node repeat every six records, so each full day
    // holds more than 300 identical copies of each pair.
    for (int i = 0; i < 4500; ++i)
        many.push_back(record(QStringLiteral("W%1").arg(i % 3), i % 2 ? "MAIN I/O" : "DISPLAY I/O",
                              at(2026, 7, 1 + i / 2000, 8, 0)));
    ASSERT_TRUE(store_.append(many).ok());
    // The expected order is taken from the store's own read by date and time, since the order
    // among records with equal keys is not spelled out here.
    std::vector<ShutdownRecord> all;
    ASSERT_TRUE(store_.read(logs::ShutdownSort::byDateTime, [&](const ShutdownRecord& r) { all.push_back(r); }).ok());
    ASSERT_EQ(all.size(), 4503u);
    ASSERT_TRUE(logs::exportShutdownHistory(store_, stick_).ok);
    const std::string expected = logs::shutdownExportText(all);
    EXPECT_EQ(readAll(file()), QByteArray::fromStdString(expected));
}

TEST_F(Export, AStickThatCannotTakeTheFileSaysSoAndKeepsThePreviousExport)
{
    ASSERT_TRUE(logs::exportShutdownHistory(store_, stick_).ok);
    std::vector<ShutdownRecord> more;
    // Each record makes a line of 132 bytes, so the 200 together need 26,400 bytes, far over the
    // limit of 1024. They are appended before the limit is set because it would hold for the
    // database file too.
    for (int i = 0; i < 200; ++i)
        more.push_back(record(QString(100, QLatin1Char('M')), "MAIN I/O", at(2026, 7, 4, 8, 0, i % 60)));
    ASSERT_TRUE(store_.append(more).ok());

    // Full: the file may not grow past 1 KiB.
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error; by default the signal would
    // end the test process.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges.
    rlimit tight = old;
    tight.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const logs::ExportResult full = logs::writeShutdownExport(more, stick_);
    // The limit covers the whole process, so it is lifted before anything else is checked or
    // written.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(full.ok);
    EXPECT_TRUE(full.message.startsWith("ERROR: Could not write DryerShutdownHistory.txt on the USB stick")) << full.message.toStdString();
    EXPECT_EQ(readAll(file()), QByteArray(kABC));
    EXPECT_TRUE(leftovers().isEmpty());

    // Pulled out: the folder is gone.
    const logs::ExportResult missing = logs::exportShutdownHistory(store_, stick_ + "/gone");
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.startsWith("ERROR: Could not create DryerShutdownHistory.txt")) << missing.message.toStdString();

    // Something in the way of the file's name.
    const std::string blocked = dir_.path().toStdString() + "/blocked";
    // A directory with an entry inside takes the export's name, so a file cannot be renamed over
    // it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(blocked + "/DryerShutdownHistory.txt/x")));
    const logs::ExportResult inTheWay = logs::exportShutdownHistory(store_, blocked);
    EXPECT_FALSE(inTheWay.ok);
    EXPECT_FALSE(inTheWay.message.isEmpty());
    EXPECT_TRUE(filesStartingWith(blocked, "DryerShutdownHistory.txt.").isEmpty());
    // 3 records from SetUp and the 200 added above.
    EXPECT_EQ(store_.count(), 203) << "the store is untouched by a failed export";
}

TEST_F(Export, LinksOnTheStickNeverLeadTheExportOntoThePanelsFiles)
{
    const std::string victim = dir_.path().toStdString() + "/precious.dat";
    ASSERT_TRUE(writeAll(victim, "panel data"));
    // If the export wrote through a link at this name, the contents of the victim file would be
    // overwritten.
    ASSERT_TRUE(QFile::link(QString::fromStdString(victim), QString::fromStdString(file() + ".tmp")));
    ASSERT_TRUE(logs::exportShutdownHistory(store_, stick_).ok);
    EXPECT_EQ(readAll(victim), QByteArray("panel data"));
    EXPECT_EQ(readAll(file()), QByteArray(kABC));

    // A link under the final name is replaced, not written through.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file())));
    ASSERT_TRUE(QFile::link(QString::fromStdString(victim), QString::fromStdString(file())));
    ASSERT_TRUE(logs::exportShutdownHistory(store_, stick_).ok);
    EXPECT_EQ(readAll(victim), QByteArray("panel data"));
    // An unchanged victim alone would not show that the link is gone; the name must now belong to
    // a file of its own.
    EXPECT_FALSE(QFileInfo(QString::fromStdString(file())).isSymLink());
}

TEST_F(Export, AReadOnlyStickSaysSo)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not stop root";
    // Creating a file needs write permission on its folder, which 0555 takes away. The mode is put
    // back before the result is checked.
    ASSERT_EQ(::chmod(stick_.c_str(), 0555), 0);
    const logs::ExportResult r = logs::exportShutdownHistory(store_, stick_);
    ::chmod(stick_.c_str(), 0755);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("Permission denied") || r.message.contains("Read-only")) << r.message.toStdString();
}

TEST_F(Export, AStoreThatCannotBeOpenedGivesTheMountMessageAndNoFile)
{
    // SQLite creates a missing database file but not its folder, so opening fails with
    // SQLITE_CANTOPEN, which is 14, and the message ends in (14).
    logs::ShutdownStore missing(dir_.path().toStdString() + "/no card/ShutdownHistoryDB");
    const logs::ExportResult r = logs::exportShutdownHistory(missing, stick_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, QStringLiteral("ERROR: CeMountDBVol failed (%1)").arg(SQLITE_CANTOPEN));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(file())));
    EXPECT_TRUE(leftovers().isEmpty());
}

// Every way a stick fails in the field, during the export or before it: the export
// fails, the message names the error and what it means, the previous export is kept
// (where the stick is still there) and the store is untouched.
TEST_F(Export, EachFaultOfTheStickFailsTheExportSaysWhichAndLeavesTheStoreAlone)
{
    using logs::StickFailure;
    using sticktest::Fault;
    std::vector<ShutdownRecord> many;
    // At 132 bytes a line this is 396,000 bytes of text. The export has to run past two blocks, or
    // the faults below would not strike in the middle of the copy.
    for (int i = 0; i < 3000; ++i)
        many.push_back(record(QString(100, QLatin1Char('W')), "MAIN I/O", at(2026, 7, 5, 8, i / 60 % 60, i % 60)));
    ASSERT_TRUE(store_.append(many).ok());
    const int count = store_.count();
    struct Case {
        Fault fault;
        StickFailure told;
    };
    const Case cases[] = {
        {Fault::pulledMidCopy, StickFailure::removed},
        {Fault::fullMidCopy, StickFailure::full},
        {Fault::readOnlyMidCopy, StickFailure::writeProtected},
        {Fault::writeProtected, StickFailure::writeProtected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sticktest::faultName(c.fault));
        // The folder is made afresh for each case, because the end of every round deletes it.
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(stick_)));
        ASSERT_TRUE(writeAll(file(), kABC)); // an earlier export
        sticktest::ReadOnlyFolder readOnly(stick_);
        std::unique_ptr<sticktest::FileSizeLimit> limit;
        // Stays true for faults that need no change of permissions; only the two read-only cases
        // can turn it false.
        bool applied = true;
        int blocks = 0;
        if (c.fault == Fault::writeProtected)
            applied = readOnly.apply();
        // Two whole blocks fit and 100 bytes more, so the copy breaks off inside the third block.
        if (c.fault == Fault::fullMidCopy)
            limit = std::make_unique<sticktest::FileSizeLimit>(2 * logs::kStickBlockBytes + 100);
        // The hook acts on its second call alone, when the copy is already under way. It refers to
        // locals of this round, so it must be cleared before they go out of scope.
        logs::setStickBlockHook([&] {
            if (++blocks != 2)
                return;
            if (c.fault == Fault::pulledMidCopy)
                QDir(QString::fromStdString(stick_)).removeRecursively();
            if (c.fault == Fault::readOnlyMidCopy)
                applied = readOnly.apply();
        });
        const logs::ExportResult r = logs::exportShutdownHistory(store_, stick_);
        logs::setStickBlockHook({});
        limit.reset();
        // This can be asked only after the export, since the read-only change in mid-copy happens
        // inside the hook. The skip leaves the whole test, so the remaining cases do not run
        // either.
        if (!applied)
            GTEST_SKIP() << "cannot make the stick read-only here: " << readOnly.why();
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.failure, c.told);
        EXPECT_TRUE(r.message.startsWith("ERROR: Could not ")) << r.message.toStdString();
        if (c.fault != Fault::pulledMidCopy)
            EXPECT_EQ(readAll(file()), QByteArray(kABC)) << "the previous export is kept";
        EXPECT_EQ(store_.count(), count);
        // Write permission has to come back first, or the files in the folder could not be
        // deleted.
        readOnly.undo();
        QDir(QString::fromStdString(stick_)).removeRecursively();
    }
    // With the faults lifted, the same store must export normally: no failure may stick from the
    // rounds before.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(stick_)));
    const logs::ExportResult again = logs::exportShutdownHistory(store_, stick_);
    EXPECT_TRUE(again.ok) << again.message.toStdString();
    EXPECT_EQ(again.failure, StickFailure::none);
}

} // namespace
