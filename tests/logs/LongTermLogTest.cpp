/*
 * Checks the long-term log from its text format up to its behaviour on disk. The format tests call
 * the helpers for the clock, the line and the fill level directly. The file tests work in a fresh
 * volume root, go through writeLongTermRecord and then look at both the result code and the bytes
 * on disk. The fill comes back through a pointer and starts at -1 or 42, which tells a value that
 * was set from one left alone.
 */
#include "logs/LongTermLog.h"
#include "tests/logs/LogTestSupport.h"

#include <sys/stat.h>

namespace {

using namespace logtest;
using logs::LongTermResult;

TEST(LongTermFormat, TwelveHourClock)
{
    struct Case {
        int h, m, s;
        const char* text;
    } cases[] = {
        {0, 5, 9, "12:05:09AM"}, {12, 0, 0, "12:00:00PM"}, {13, 30, 0, "01:30:00PM"},
        {11, 59, 59, "11:59:59AM"}, {23, 0, 1, "11:00:01PM"}, {1, 0, 0, "01:00:00AM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logs::twelveHourTime(c.h, c.m, c.s), c.text) << c.h;
}

// The two moistures and the incoming and discharge temperatures are held in tenths, so 1007 prints
// as 100.7 and 5 as 0.5. The dryer temperature, roll speed and bushels print as whole numbers.
TEST(LongTermFormat, TheNineFieldsWithCrLf)
{
    logs::LongTermValues v;
    v.time = at(2024, 3, 7, 0, 5, 9);
    v.dryerGrainTemp = 65535; // unsigned
    v.moistureIn = 123;
    v.incomingGrainTemp = 5;
    v.moistureOut = 0;
    v.dischargeGrainTemp = 1007;
    v.meterRollSpeed = 255;
    v.bushelsPerHour = 40000;
    EXPECT_EQ(logs::longTermLine(v), "2024-03-07,12:05:09AM,65535,12.3,0.5,0.0,100.7,255,40000\r\n");
}

TEST(LongTermFormat, FillLevelAtTheBoundaries)
{
    // The percentage rounds down. One per cent of 5242880 bytes is 52428.8, so 52428 still gives 0
    // and 52429 gives 1; past the limit it stays at 100.
    struct Case {
        uint64_t size;
        int fill;
    } cases[] = {
        {0, 0},        {52428, 0},     {52429, 1},     {3670016, 70}, {3670017, 70},
        {3722444, 70}, {3722445, 71},  {5242879, 99},  {5242880, 100}, {9000000, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logs::longTermFillPercent(c.size), c.fill) << c.size;
}

class LongTermFile : public VolumeFixture {
protected:
    fs::path file() const { return root_ / "Hard Disk" / "DataLog" / "LongTermDataLog.dat"; }
    logs::LongTermValues values() const
    {
        logs::LongTermValues v;
        v.time = at(2024, 3, 7, 13, 30, 0);
        v.moistureIn = 201;
        return v;
    }
};

TEST_F(LongTermFile, WritesLinesBackToBackAndCreatesTheFolder)
{
    int fill = -1;
    EXPECT_EQ(logs::writeLongTermRecord(values(), true, &fill), LongTermResult::written);
    EXPECT_EQ(fill, 0);
    EXPECT_EQ(logs::writeLongTermRecord(values(), true, &fill), LongTermResult::written);
    const std::string line = "2024-03-07,01:30:00PM,0,20.1,0.0,0.0,0.0,0,0\r\n";
    EXPECT_EQ(readAll(file()), line + line);
}

TEST_F(LongTermFile, NotLoggingStillCreatesTheFileAndGivesTheFill)
{
    int fill = -1;
    EXPECT_EQ(logs::writeLongTermRecord(values(), false, &fill), LongTermResult::notLogging);
    EXPECT_EQ(fill, 0);
    ASSERT_TRUE(fs::exists(file()));
    EXPECT_EQ(fs::file_size(file()), 0u);

    fs::remove(file());
    fill = -1;
    ASSERT_TRUE(logs::refreshLongTermFill(&fill));
    EXPECT_EQ(fill, 0);
    EXPECT_TRUE(fs::exists(file()));
}

TEST_F(LongTermFile, AFullFileTakesNoMoreLines)
{
    writeAll(file(), std::string(logs::kLongTermLimit, 'x'));
    int fill = -1;
    EXPECT_EQ(logs::writeLongTermRecord(values(), true, &fill), LongTermResult::full);
    EXPECT_EQ(fill, 100);
    EXPECT_EQ(fs::file_size(file()), logs::kLongTermLimit);

    // With one byte to spare a whole line still goes in, so the file may end past the limit. The
    // 99 is the fill before that line was added.
    fs::resize_file(file(), logs::kLongTermLimit - 1);
    EXPECT_EQ(logs::writeLongTermRecord(values(), true, &fill), LongTermResult::written);
    EXPECT_EQ(fill, 99);
}

TEST_F(LongTermFile, AFolderThatCannotBeMadeGivesOpenFailedAndKeepsTheFill)
{
    // A plain file holding the folder's name makes creating the folder fail.
    writeAll(root_ / "Hard Disk" / "DataLog", "a file where the folder should be");
    int fill = 42;
    EXPECT_EQ(logs::writeLongTermRecord(values(), true, &fill), LongTermResult::openFailed);
    EXPECT_EQ(fill, 42);
    EXPECT_FALSE(logs::refreshLongTermFill(&fill));
}

TEST_F(LongTermFile, DeleteOfAMissingFileIsNoError)
{
    EXPECT_TRUE(logs::deleteLongTermLog());
    writeAll(file(), "x");
    EXPECT_TRUE(logs::deleteLongTermLog());
    EXPECT_FALSE(fs::exists(file()));
}

} // namespace
