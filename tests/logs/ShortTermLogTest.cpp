/*
 * Checks the short-term log, a ring of at most two files that hold 144 records of 18 bytes each.
 * The plan and window tests feed plain numbers to the two functions that choose the file to write
 * and the records to read. The file tests then run the same rules on disk, comparing whole byte
 * strings from recordsOf, where a record's number tells which one it is. Records are numbered in
 * writing order, so a lost, doubled or shifted record shows up as a mismatch.
 */
#include "logs/ShortTermLog.h"
#include "tests/logs/LogTestSupport.h"

namespace {

using namespace logtest;
using logs::LogFile;
using logs::LogRecord;

LogFile fileOf(uint64_t size, int64_t time)
{
    LogFile f;
    f.size = size;
    f.time = time;
    return f;
}

// appendTo and remove are indexes into the list as given, and -1 means none. A single full file
// gives -1 for both: a new file is started and the full one stays as the older half. Mirrored
// lists prove that age is judged by time and not by position.
TEST(ShortTermPlan, RotationInEitherSearchOrder)
{
    const uint64_t full = logs::kShortTermFileBytes;
    struct Case {
        std::vector<LogFile> files;
        int appendTo, remove;
    } cases[] = {
        {{}, -1, -1},
        {{fileOf(0, 1)}, 0, -1},
        {{fileOf(full - 1, 1)}, 0, -1},
        {{fileOf(full, 1)}, -1, -1},
        {{fileOf(full + 5, 1)}, -1, -1},
        {{fileOf(10, 1), fileOf(20, 2)}, 1, -1}, // the newer: the older is never written again
        {{fileOf(20, 2), fileOf(10, 1)}, 0, -1},
        {{fileOf(full, 1), fileOf(20, 2)}, 1, -1},
        {{fileOf(20, 1), fileOf(full, 2)}, -1, 0}, // a full newer file starts a new one
        {{fileOf(full, 1), fileOf(full, 2)}, -1, 0}, // both full: the older goes
        {{fileOf(full, 2), fileOf(full, 1)}, -1, 1},
        {{fileOf(full, 3), fileOf(full, 3)}, -1, 0}, // equal times: the first found
    };
    for (const Case& c : cases) {
        const auto plan = logs::planShortTermWrite(c.files);
        EXPECT_EQ(plan.appendTo, c.appendTo) << c.files.size();
        EXPECT_EQ(plan.remove, c.remove) << c.files.size();
    }
}

// The first record is total - count - skip, held at 0. With 20 records, a page of 8 and a skip of
// 5 that is 7; a skip of 40 would go below zero and so gives the oldest page.
TEST(ShortTermWindow, ReadsEndSkipRecordsBeforeTheNewest)
{
    struct Case {
        uint64_t total;
        int count, skip;
        uint64_t first, taken;
    } cases[] = {
        {1, 8, 0, 0, 1},   // right after the first record
        {5, 8, 0, 0, 5},   // fewer than a page: all, whatever the skip
        {5, 8, 3, 0, 5},
        {20, 8, 0, 12, 8}, // following the newest
        {20, 8, 13, 0, 8}, // scrolled to the top: the oldest eight
        {20, 8, 40, 0, 8},
        {20, 8, 5, 7, 8},
        {288, 8, 0, 280, 8},
    };
    for (const Case& c : cases) {
        // Starting at 99, which no case expects, shows that both outputs are really set.
        uint64_t first = 99, taken = 99;
        logs::shortTermWindow(c.total, c.count, c.skip, &first, &taken);
        EXPECT_EQ(first, c.first) << c.total << " " << c.skip;
        EXPECT_EQ(taken, c.taken) << c.total << " " << c.skip;
    }
}

class ShortTermFiles : public VolumeFixture {
protected:
    fs::path dir() const { return root_ / "Hard Disk" / "ShortTermDataLog"; }
    // Gives the delivered records as one byte string, ready to compare with recordsOf, and passes
    // the call's own return value out through result.
    std::string read(int count, int skip, int* result)
    {
        std::vector<LogRecord> out(static_cast<size_t>(count));
        *result = logs::readShortTermRecords(count, out.data(), skip);
        std::string s;
        for (int i = 0; i < *result && i <= count; ++i)
            s.append(reinterpret_cast<const char*>(out[static_cast<size_t>(i)].bytes.data()), 18);
        return s;
    }
};

TEST_F(ShortTermFiles, FirstRecordMakesAFileNamedAfterTheClock)
{
    ASSERT_TRUE(logs::writeShortTermRecord(recordOf(7), at(2024, 3, 7, 14, 5, 0)));
    EXPECT_EQ(namesIn(dir()), std::vector<std::string>{"DATA_LOG_24HR24_03_07_14_05_00.DAT"});
    EXPECT_EQ(readAll(dir() / "DATA_LOG_24HR24_03_07_14_05_00.DAT"), recordsOf(7, 1));
    EXPECT_EQ(logs::shortTermRecordCount(), 1);
    int n = 0;
    EXPECT_EQ(read(8, 0, &n), recordsOf(7, 1));
    EXPECT_EQ(n, 1);
}

TEST_F(ShortTermFiles, The145thRecordOpensASecondFileAndAThirdDayDropsTheOldest)
{
    // The clock stands still here, so the change of file after 144 records comes from the size
    // alone and not from the date.
    for (int i = 0; i < 144; ++i)
        ASSERT_TRUE(logs::writeShortTermRecord(recordOf(i), at(2024, 3, 7, 0, 0, 0)));
    ASSERT_EQ(namesIn(dir()).size(), 1u);
    ASSERT_TRUE(logs::writeShortTermRecord(recordOf(144), at(2024, 3, 8, 0, 0, 0)));
    EXPECT_EQ(namesIn(dir()),
              (std::vector<std::string>{"DATA_LOG_24HR24_03_07_00_00_00.DAT", "DATA_LOG_24HR24_03_08_00_00_00.DAT"}));
    // These go into the file begun at midnight: its name keeps the time of its first record.
    for (int i = 145; i < 288; ++i)
        ASSERT_TRUE(logs::writeShortTermRecord(recordOf(i), at(2024, 3, 8, 1, 0, 0)));
    EXPECT_EQ(logs::shortTermRecordCount(), 144); // capped
    // Both files are full now, so the older one with records 0 to 143 is removed before record 288
    // starts a new file.
    ASSERT_TRUE(logs::writeShortTermRecord(recordOf(288), at(2024, 3, 9, 0, 0, 0)));
    EXPECT_EQ(namesIn(dir()),
              (std::vector<std::string>{"DATA_LOG_24HR24_03_08_00_00_00.DAT", "DATA_LOG_24HR24_03_09_00_00_00.DAT"}));
    int n = 0;
    EXPECT_EQ(read(8, 0, &n), recordsOf(281, 8));
}

TEST_F(ShortTermFiles, ReadsSpanTwoFilesOldestFirst)
{
    // The newer file is written first, so the expected order must follow the dates in the names
    // and not the order of writing.
    writeAll(dir() / "DATA_LOG_24HR24_03_08_00_00_00.DAT", recordsOf(144, 3));  // newer, 3 records
    writeAll(dir() / "DATA_LOG_24HR24_03_07_00_00_00.DAT", recordsOf(0, 144)); // older, full
    int n = 0;
    // Of 147 records the last eight are 139 to 146: five from the end of the older file and three
    // from the newer.
    EXPECT_EQ(read(8, 0, &n), recordsOf(139, 5) + recordsOf(144, 3));
    EXPECT_EQ(n, 8);
    EXPECT_EQ(read(8, 3, &n), recordsOf(136, 8));  // all from the older file
    EXPECT_EQ(read(2, 1, &n), recordsOf(144, 2));  // all from the newer file
    EXPECT_EQ(read(8, 500, &n), recordsOf(0, 8));
}

TEST_F(ShortTermFiles, ATornRecordShiftsNothing)
{
    // Ten records and 7 stray bytes make 187 bytes, which count as ten whole records. The next
    // write replaces the stray bytes; appending after them would shift record 10 by 7 bytes.
    writeAll(dir() / "DATA_LOG_24HR24_03_07_00_00_00.DAT", recordsOf(0, 10) + std::string(7, '\x7F'));
    EXPECT_EQ(logs::shortTermRecordCount(), 10);
    int n = 0;
    EXPECT_EQ(read(8, 0, &n), recordsOf(2, 8));
    ASSERT_TRUE(logs::writeShortTermRecord(recordOf(10), at(2024, 3, 7, 1, 0, 0)));
    EXPECT_EQ(readAll(dir() / "DATA_LOG_24HR24_03_07_00_00_00.DAT"), recordsOf(0, 11));
}

TEST_F(ShortTermFiles, AStrayThirdFileCostsOnlyTheOldestAndWritingGoesOn)
{
    writeAll(dir() / "DATA_LOG_24HR24_03_06_00_00_00.DAT", recordsOf(0, 144));
    writeAll(dir() / "DATA_LOG_24HR24_03_07_00_00_00.DAT", recordsOf(1000, 144));
    writeAll(dir() / "DATA_LOG_24HR24_03_08_00_00_00.DAT", recordsOf(2000, 5));
    int n = 0;
    // The read itself removes the oldest of the three files, and the page still joins the two that
    // remain.
    EXPECT_EQ(read(8, 0, &n), recordsOf(1141, 3) + recordsOf(2000, 5));
    EXPECT_EQ(namesIn(dir()),
              (std::vector<std::string>{"DATA_LOG_24HR24_03_07_00_00_00.DAT", "DATA_LOG_24HR24_03_08_00_00_00.DAT"}));

    // This time a write meets the stray file: it is dropped although it is not full, and record
    // 2005 still lands in the newest file.
    writeAll(dir() / "DATA_LOG_24HR24_03_05_00_00_00.DAT", recordsOf(0, 1));
    ASSERT_TRUE(logs::writeShortTermRecord(recordOf(2005), at(2024, 3, 8, 1, 0, 0)));
    EXPECT_EQ(readAll(dir() / "DATA_LOG_24HR24_03_08_00_00_00.DAT"), recordsOf(2000, 6));
    EXPECT_EQ(namesIn(dir()).size(), 2u);
}

TEST_F(ShortTermFiles, OddFilesInTheFolderAreLeftAlone)
{
    writeAll(dir() / "DATA_LOG_24HR24_03_07_00_00_00.DAT", recordsOf(0, 2));
    writeAll(dir() / "readme.txt", "keep");
    // A directory whose name fits the pattern and carries the latest date. Taken for a log file it
    // would hide the two real records, and clearing must leave it in place.
    fs::create_directories(dir() / "DATA_LOG_24HR24_03_09_00_00_00.DAT");
    writeAll(dir() / "DATA_LOG_24HRzz_zz_zz_zz_zz_zz.DAT", ""); // empty, odd name
    int n = 0;
    EXPECT_EQ(read(8, 0, &n), recordsOf(0, 2));
    logs::clearShortTermLog();
    EXPECT_EQ(namesIn(dir()), (std::vector<std::string>{"DATA_LOG_24HR24_03_09_00_00_00.DAT", "readme.txt"}));
    EXPECT_EQ(logs::shortTermRecordCount(), 0);
    EXPECT_EQ(read(8, 0, &n), "");
    EXPECT_EQ(n, 0);
}

} // namespace
