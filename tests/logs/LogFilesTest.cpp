/*
 * These tests cover the file layer under the logs: dated names and the time read from them, the
 * folder search, appending and reading 18-byte records, creating new files and removing surplus
 * ones. A file's age comes from its name, and from its modification time when the name holds no
 * valid date. The tests rely on two rules: a file is a run of whole records, even after a torn or
 * failed write, and a newly created file sorts after the files it was told about.
 */
#include "logs/LogFiles.h"
#include "tests/logs/LogTestSupport.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

using namespace logtest;
using logs::LogFile;

// The name must fit from its first character to its last: a fixed length, underscores in their
// places and the .DAT ending. The graph log's name contains the short-term prefix further in, and
// must still be refused.
TEST(LogNames, MatchLikeThePanelsPattern)
{
    struct Case {
        const char* name;
        bool matches;
    } cases[] = {
        {"DATA_LOG_24HR24_03_07_14_05_00.DAT", true},
        {"data_log_24hr24_03_07_14_05_00.dat", true},     // the panel's names know no case
        {"DATA_LOG_24HRab_cd_ef_gh_ij_kl.DAT", true},     // '?' is any character
        {"DATA_LOG_24HR24_03_07_14_05_0.DAT", false},     // one character short
        {"DATA_LOG_24HR24_03_07_14_05_000.DAT", false},
        {"DATA_LOG_24HR24-03_07_14_05_00.DAT", false},
        {"DATA_LOG_24HR24_03_07_14_05_00.TXT", false},
        {"GRAPH_DATA_LOG_24HR24_03_07_14_05_00.DAT", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logs::matchesLogName(c.name, "DATA_LOG_24HR"), c.matches) << c.name;
}

TEST(LogNames, TimeComesFromTheName)
{
    int64_t t = 0;
    ASSERT_TRUE(logs::timeFromLogName("DATA_LOG_24HR24_03_07_14_05_00.DAT", "DATA_LOG_24HR", &t));
    EXPECT_EQ(t, logs::secondsFromLocal(at(2024, 3, 7, 14, 5, 0)));
    // These names all fit the pattern above, but letters, month 13, day 0 and hour 24 give no
    // time. A match therefore does not guarantee that a date can be read.
    for (const char* bad : {"DATA_LOG_24HRab_cd_ef_gh_ij_kl.DAT", "DATA_LOG_24HR24_13_07_14_05_00.DAT",
                            "DATA_LOG_24HR24_03_00_14_05_00.DAT", "DATA_LOG_24HR24_03_07_24_05_00.DAT"})
        EXPECT_FALSE(logs::timeFromLogName(bad, "DATA_LOG_24HR", &t)) << bad;
    EXPECT_EQ(logs::dateTimeNamePart(at(2025, 1, 3, 9, 5, 7)), "25_01_03_09_05_07");
    EXPECT_EQ(logs::dateTimeNamePart(at(2099, 12, 31, 23, 59, 59)), "99_12_31_23_59_59");
}

TEST(LogNames, CompareFileTimesGivesMinusOneOnEqual)
{
    // Equal times give -1 and not 0, so this is no three-way comparison and callers cannot test it
    // for equality.
    EXPECT_EQ(logs::compareFileTimes(2, 1), 1);
    EXPECT_EQ(logs::compareFileTimes(1, 2), -1);
    EXPECT_EQ(logs::compareFileTimes(1, 1), -1);
    // The first of two equal files counts as the older.
    std::vector<LogFile> two(2);
    EXPECT_EQ(logs::olderOfTwo(two), 0u);
    // Raising the first time makes the second entry the older one; the result is an index into the
    // list.
    two[0].time = 5;
    EXPECT_EQ(logs::olderOfTwo(two), 1u);
}

class LogFolder : public VolumeFixture {};

TEST_F(LogFolder, SearchSkipsFoldersAndOtherNamesAndReadsOddNamesByFileTime)
{
    const fs::path dir = root_ / "logs";
    writeAll(dir / "DATA_LOG_24HR24_03_07_14_05_00.DAT", recordsOf(0, 2));
    writeAll(dir / "DATA_LOG_24HRab_cd_ef_gh_ij_kl.DAT", "x");
    writeAll(dir / "notes.txt", "x");
    // This folder has a perfectly valid log name, so it is skipped for being a folder and not for
    // its name.
    fs::create_directories(dir / "DATA_LOG_24HR24_03_07_14_05_01.DAT");
    // The modification time is set far before 2024, so the oddly named file must sort ahead of the
    // one dated by its name.
    struct utimbuf when {1000000, 1000000};
    ::utime((dir / "DATA_LOG_24HRab_cd_ef_gh_ij_kl.DAT").c_str(), &when);

    const auto files = logs::oldestFirst(logs::findLogFiles(dir.string(), "DATA_LOG_24HR"));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, "DATA_LOG_24HRab_cd_ef_gh_ij_kl.DAT");
    EXPECT_EQ(files[0].time, 1000000);
    EXPECT_EQ(files[1].size, 36u);
    EXPECT_EQ(files[1].records(), 2u);
}

TEST_F(LogFolder, AppendCutsATornTailBackToTheLastWholeRecord)
{
    const fs::path file = root_ / "f.DAT";
    // 3 * 18 + 7 = 61 bytes. The append has to cut the file back to 54 before writing, or the new
    // record would start in the middle of a slot and shift those after it.
    writeAll(file, recordsOf(0, 3) + std::string(7, '\x55'));
    ASSERT_TRUE(logs::appendRecord(file.string(), recordOf(99)));
    EXPECT_EQ(readAll(file), recordsOf(0, 3) + recordsOf(99, 1));

    uint8_t out[18 * 2];
    // The arguments are the first record and the count, so this reads records 2 and 3, the last
    // old one and the new one. Starting at 3 would need a record 4 that does not exist, and the
    // read fails as a whole.
    ASSERT_TRUE(logs::readRecords(file.string(), 2, 2, out));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), sizeof out), recordsOf(2, 1) + recordsOf(99, 1));
    EXPECT_FALSE(logs::readRecords(file.string(), 3, 2, out));
    // Appending does not create a missing file; that is left to createLogFile.
    EXPECT_FALSE(logs::appendRecord((root_ / "missing.DAT").string(), recordOf(1)));
}

TEST_F(LogFolder, AFullDiskLeavesTheFileAsItWas)
{
    const fs::path file = root_ / "f.DAT";
    writeAll(file, recordsOf(0, 5));
    // A file size limit just past the last record makes the write stop partway.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The limit is 97 bytes: 7 of the 18 new bytes fit after the 90 already there. The failed
    // append must take those 7 back out.
    small.rlim_cur = 5 * 18 + 7;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = logs::appendRecord(file.string(), recordOf(9));
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(readAll(file), recordsOf(0, 5));
}

TEST_F(LogFolder, NewFilesNeverTakeAnExistingNameAndStayNewest)
{
    const std::string dir = (root_ / "logs").string();
    fs::create_directories(dir);
    const auto now = at(2024, 3, 7, 14, 5, 0);
    writeAll(fs::path(dir) / "DATA_LOG_24HR24_03_07_14_05_00.DAT", recordsOf(0, 1));

    // The same second: the next free second, and the old file keeps its record.
    const LogFile a = logs::createLogFile(dir, "DATA_LOG_24HR", now, {});
    EXPECT_EQ(a.name, "DATA_LOG_24HR24_03_07_14_05_01.DAT");
    EXPECT_EQ(readAll(fs::path(dir) / "DATA_LOG_24HR24_03_07_14_05_00.DAT"), recordsOf(0, 1));

    // A clock set back: the new file still sorts after the files that exist.
    LogFile later;
    // Only the time is filled in, and no such file is on disk. The new name is one second after
    // the newest time in the list, not the clock's earlier time.
    later.time = logs::secondsFromLocal(at(2024, 3, 8, 0, 0, 0));
    const LogFile b = logs::createLogFile(dir, "DATA_LOG_24HR", now, {later});
    EXPECT_EQ(b.name, "DATA_LOG_24HR24_03_08_00_00_01.DAT");
    EXPECT_EQ(fs::file_size(b.path), 0u);

    // An empty path is how a failed creation is reported, here because the folder does not exist.
    EXPECT_TRUE(logs::createLogFile((root_ / "no" / "such").string(), "DATA_LOG_24HR", now, {}).path.empty());
}

TEST_F(LogFolder, SurplusGoesOldestFirst)
{
    const fs::path dir = root_ / "logs";
    // The files are created out of date order, so the two that stay, the 8th and the 9th, must
    // have been picked by time and not by the order of creation.
    for (const char* n : {"DATA_LOG_24HR24_03_09_00_00_00.DAT", "DATA_LOG_24HR24_03_07_00_00_00.DAT",
                          "DATA_LOG_24HR24_03_08_00_00_00.DAT", "DATA_LOG_24HR24_03_06_00_00_00.DAT"})
        writeAll(dir / n, recordsOf(0, 1));
    const auto kept = logs::removeSurplus(logs::findLogFiles(dir.string(), "DATA_LOG_24HR"), 2);
    EXPECT_EQ(kept.size(), 2u);
    EXPECT_EQ(namesIn(dir),
              (std::vector<std::string>{"DATA_LOG_24HR24_03_08_00_00_00.DAT", "DATA_LOG_24HR24_03_09_00_00_00.DAT"}));
}

} // namespace
