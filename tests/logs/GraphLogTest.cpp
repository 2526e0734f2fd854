/*
 * These tests pin down the graph log: the axis scale chosen for a set of values, the slice of
 * records shown in the graph window, the averaging into points, and the choice of file for the
 * next record. The first groups run in memory on records whose value is their own position, so a
 * wrong window start shows up as a wrong number. The later ones put real files below the fixture's
 * root and require the file reader to give the same answer as the in-memory path. Windows are
 * counted from the end of the log, with 360 records to the hour and 18 bytes to the record.
 */
#include "logs/GraphLog.h"
#include "tests/logs/LogTestSupport.h"

namespace {

using namespace logtest;
using logs::LogFile;
using logs::LogRecord;

TEST(GraphScale, StepsAndBases)
{
    // The five labels are base + k * step for k = 0 to 4. The top label may stay below the largest
    // value: for 217 the step grows from 30 by (217 - 210) / 4 = 1 to 31, so the scale ends at
    // 214. A negative minimum is rounded down, so -7 gives the base -10.
    struct Case {
        std::vector<int> values;
        int base, step;
        std::array<int, 5> scale;
    } cases[] = {
        {{150, 150}, 150, 1, {150, 151, 152, 153, 154}},
        {{45, 230}, 0, 57, {0, 57, 114, 171, 228}}, // 50, then grown by (230 - 200) / 4
        {{-7, 5}, -10, 5, {-10, -5, 0, 5, 10}},
        {{0, 0}, 0, 1, {0, 1, 2, 3, 4}},
        {{10, 15}, 10, 2, {10, 12, 14, 16, 18}},   // c = 8
        {{10, 19}, 9, 3, {9, 12, 15, 18, 21}},     // c = 12
        {{100, 117}, 100, 5, {100, 105, 110, 115, 120}}, // c = 20
        {{100, 137}, 100, 10, {100, 110, 120, 130, 140}},
        {{100, 177}, 100, 20, {100, 120, 140, 160, 180}},
        {{100, 197}, 100, 25, {100, 125, 150, 175, 200}},
        {{100, 217}, 90, 31, {90, 121, 152, 183, 214}}, // 90 + 120 < 217: grows by 1
        {{0, 1000}, 0, 250, {0, 250, 500, 750, 1000}},
    };
    for (const Case& c : cases) {
        const logs::AxisScale s = logs::autoScale(c.values.data(), static_cast<int>(c.values.size()));
        // The second value of a case is printed on failure, since it tells the cases apart better
        // than an index would.
        EXPECT_EQ(s.base, c.base) << c.values[1];
        EXPECT_EQ(s.step, c.step) << c.values[1];
        EXPECT_EQ(s.values, c.scale) << c.values[1];
    }
}

TEST(GraphScale, OffsetsTruncateTowardZero)
{
    // A plot offset is (value - base) * 180 / (4 * step) in whole numbers, so with step 1 the
    // value 151 lies 1 * 180 / 4 = 45 above the base.
    const int v[] = {150};
    const logs::AxisScale s = logs::autoScale(v, 1); // 150..154
    EXPECT_EQ(logs::plotOffset(150, s), 0);
    EXPECT_EQ(logs::plotOffset(151, s), 45);
    EXPECT_EQ(logs::plotOffset(154, s), 180);
    const int w[] = {45, 230};
    const logs::AxisScale t = logs::autoScale(w, 2);
    // An offset is not clamped to 180: the scale for 45 and 230 ends at 228, so the largest value
    // is drawn one unit past the top label.
    EXPECT_EQ(logs::plotOffset(230, t), 181); // 230 * 180 / 228 = 181.6
    EXPECT_EQ(logs::plotOffset(45, t), 35);
}

// Builds a log of 360 records per hour, the spacing of one record in ten seconds. The value wraps
// at 30000, which the 10,800 records of 30 hours do not reach, so there a record's value equals
// its index.
std::vector<LogRecord> hoursOfRecords(int hours)
{
    std::vector<LogRecord> v;
    for (int i = 0; i < hours * 360; ++i)
        v.push_back(recordOf(i % 30000));
    return v;
}

TEST(GraphWindow, PositionsForEachScaleAndHistory)
{
    // 30 hours of log: record i holds value i.
    const auto joined = hoursOfRecords(30);
    // The window covers f hours, where f is 1, 2, 4 and 8 for scales 0 to 3. Its first record is
    // (30 - f - history) * 360: scale 3 with history 5 starts at hour 17. History is capped at 30
    // - f, so 40 at scale 0 acts like 29 and starts at record 0.
    struct Case {
        int scale, history;
        int firstValue; // of the window's first record
        int maxHistory;
    } cases[] = {
        {0, 0, 29 * 360, 29}, {0, 1, 28 * 360, 29}, {0, 29, 0, 29}, {0, 40, 0, 29},
        {1, 0, 28 * 360, 28}, {2, 0, 26 * 360, 26}, {2, 26, 0, 26},  {3, 0, 22 * 360, 22},
        {3, 5, 17 * 360, 22}, {2, 3, 23 * 360, 26},
    };
    for (const Case& c : cases) {
        const logs::GraphData g = logs::graphFromRecords(joined, c.history, c.scale);
        const int f = logs::pointsPerRecordFactor(c.scale);
        ASSERT_EQ(g.window.size(), static_cast<size_t>(360 * f));
        EXPECT_EQ(g.window.front().moistureIn(), c.firstValue) << c.scale << " " << c.history;
        EXPECT_EQ(g.window.back().moistureIn(), c.firstValue + 360 * f - 1) << c.scale << " " << c.history;
        EXPECT_EQ(g.maxHistory, c.maxHistory) << c.scale;
        // The hours on offer stop at 24 although the log holds 30, while maxHistory above is
        // worked out from the full 30.
        EXPECT_EQ(g.hoursAvailable, 24);
        EXPECT_EQ(g.hoursInLog, 30);
    }
    // Scale 2, h = 0: the last 25,920 bytes.
    const logs::GraphData g = logs::graphFromRecords(joined, 0, 2);
    EXPECT_EQ(g.window.size() * 18, 25920u);
}

TEST(GraphWindow, LessThanAWindowSitsAtTheRightEndAfterZeros)
{
    std::vector<LogRecord> joined;
    for (int i = 0; i < 100; ++i)
        joined.push_back(recordOf(500 + i));
    // 100 records make no whole hour, so maxHistory is 0 and the requested history of 3 is cut to
    // 0. The window still has 360 places: 260 zero records, then values 500 to 599 in places 260
    // to 359.
    const logs::GraphData g = logs::graphFromRecords(joined, 3, 0);
    EXPECT_EQ(g.hoursInLog, 0);
    EXPECT_EQ(g.maxHistory, 0);
    EXPECT_EQ(g.window[259].moistureIn(), 0);
    EXPECT_EQ(g.window[260].moistureIn(), 500);
    EXPECT_EQ(g.points[logs::moistureInTrace][359], 599);
    EXPECT_EQ(g.points[logs::moistureInTrace][0], 0);
}

TEST(GraphWindow, AveragingPerTrace)
{
    // Scale 1 (f = 2): pairs of records. Temperatures in tenths become whole degrees.
    std::vector<LogRecord> joined(720);
    for (size_t i = 0; i < joined.size(); ++i) {
        LogRecord& r = joined[i];
        const int v = i % 2 ? 1501 : 1498; // incoming grain temperature, tenths
        // The temperature takes two bytes, high byte first: 1498 is 0x05DA, stored as 0x05 and
        // 0xDA.
        r.bytes[2] = static_cast<uint8_t>(v >> 8);
        r.bytes[3] = static_cast<uint8_t>(v);
        r.bytes[5] = i % 2 ? 201 : 200; // moisture in, tenths
        r.bytes[11] = i % 2 ? 51 : 50;  // meter roll
    }
    const logs::GraphData g = logs::graphFromRecords(joined, 0, 1);
    EXPECT_EQ(g.points[logs::tempInTrace][0], 149);    // (1498 + 1501) / 10 / 2 = 299 / 2
    EXPECT_EQ(g.points[logs::moistureInTrace][0], 200); // 401 / 2
    EXPECT_EQ(g.points[logs::meterRollTrace][0], 50);
    // At scale 0 the window is the last 360 records. It starts at index 360, an even one, so point
    // 0 comes from 1498 and point 1 from 1501, each cut to whole degrees without averaging.
    const logs::GraphData one = logs::graphFromRecords(joined, 0, 0);
    EXPECT_EQ(one.points[logs::tempInTrace][0], 149);
    EXPECT_EQ(one.points[logs::tempInTrace][1], 150);
}

TEST(GraphPlan, RotationInEitherSearchOrder)
{
    const uint64_t full = logs::kGraphFileBytes;
    auto f = [](uint64_t size, int64_t time) {
        LogFile file;
        file.size = size;
        file.time = time;
        return file;
    };
    // appendTo and remove are indexes into the list as passed in, with -1 for none. When neither
    // is set, a new file is started and nothing has to go. The pairs in both orders show that age
    // is taken from time and not from position.
    struct Case {
        std::vector<LogFile> files;
        int appendTo, remove;
    } cases[] = {
        {{}, -1, -1},
        {{f(100, 1)}, 0, -1},
        {{f(full, 1)}, -1, -1},
        {{f(full, 1), f(100, 2)}, 1, -1}, // the newer
        {{f(100, 2), f(full, 1)}, 0, -1},
        {{f(full, 1), f(full, 2)}, -1, 0},
        {{f(full, 2), f(full, 1)}, -1, 1},
        {{f(full, 2), f(100, 1)}, -1, 1}, // a full newer file: a new file, never a longer one
        {{f(100, 1), f(full + 18, 2)}, -1, 0},
    };
    for (const Case& c : cases) {
        const auto plan = logs::planGraphWrite(c.files);
        EXPECT_EQ(plan.appendTo, c.appendTo) << c.files.size();
        EXPECT_EQ(plan.remove, c.remove) << c.files.size();
    }
}

class GraphFiles : public VolumeFixture {
protected:
    fs::path dir() const { return root_ / "Hard Disk" / "GraphDataLog"; }
};

// The two files meet at hour 20, and some windows straddle that point: scale 1 with history 9
// covers hours 19 to 21. The four torn bytes at the end of the newer file must be left out, or the
// records read from the end would be shifted.
TEST_F(GraphFiles, TheWindowSpansBothFilesAsTheJoinedLog)
{
    // Older: 20 hours; newer: 10 hours and a torn record.
    writeAll(dir() / "GRAPH_DATA_LOG_24HR24_03_08_00_00_00.DAT", recordsOf(20 * 360, 10 * 360) + "torn");
    writeAll(dir() / "GRAPH_DATA_LOG_24HR24_03_07_00_00_00.DAT", recordsOf(0, 20 * 360));
    EXPECT_EQ(logs::graphHoursAvailable(), 24);
    for (int scale : {0, 1, 2, 3})
        for (int h : {0, 5, 9, 12, 26, 40}) {
            const logs::GraphData fromFiles = logs::loadGraphWindow(h, scale);
            const logs::GraphData fromMemory = logs::graphFromRecords(hoursOfRecords(30), h, scale);
            ASSERT_EQ(fromFiles.window.size(), fromMemory.window.size());
            EXPECT_EQ(fromFiles.window.front().bytes, fromMemory.window.front().bytes) << scale << " " << h;
            EXPECT_EQ(fromFiles.window.back().bytes, fromMemory.window.back().bytes) << scale << " " << h;
            EXPECT_EQ(fromFiles.points, fromMemory.points);
            EXPECT_EQ(fromFiles.maxHistory, fromMemory.maxHistory);
        }
}

// With no file the points are zeros, and the scale is the one autoScale gives for zeros: base 0,
// step 1.
TEST_F(GraphFiles, NoFileGivesZeros)
{
    const logs::GraphData g = logs::loadGraphWindow(0, 0);
    EXPECT_EQ(g.hoursAvailable, 0);
    EXPECT_EQ(g.points[logs::dryerGrainTrace][0], 0);
    EXPECT_EQ(g.scales[logs::dryerGrainTrace].values, (std::array<int, 5>{0, 1, 2, 3, 4}));
}

// 8640 records are 24 hours at 360 an hour, a full file. With both files full, the write drops the
// older one and names the new file after the time passed in.
TEST_F(GraphFiles, TwoFullFilesMakeWayForANewDay)
{
    writeAll(dir() / "GRAPH_DATA_LOG_24HR24_03_08_00_00_00.DAT", recordsOf(0, 8640));
    writeAll(dir() / "GRAPH_DATA_LOG_24HR24_03_07_00_00_00.DAT", recordsOf(0, 8640));
    ASSERT_TRUE(logs::writeGraphRecord(recordOf(5), at(2024, 3, 9, 0, 0, 0)));
    EXPECT_EQ(namesIn(dir()), (std::vector<std::string>{"GRAPH_DATA_LOG_24HR24_03_08_00_00_00.DAT",
                                                         "GRAPH_DATA_LOG_24HR24_03_09_00_00_00.DAT"}));
    EXPECT_EQ(readAll(dir() / "GRAPH_DATA_LOG_24HR24_03_09_00_00_00.DAT"), recordsOf(5, 1));
}

TEST_F(GraphFiles, AStrayThirdFileIsRemovedNotMultiplied)
{
    writeAll(dir() / "GRAPH_DATA_LOG_24HR24_03_06_00_00_00.DAT", recordsOf(0, 10));
    writeAll(dir() / "GRAPH_DATA_LOG_24HR24_03_07_00_00_00.DAT", recordsOf(0, 8640));
    writeAll(dir() / "GRAPH_DATA_LOG_24HR24_03_08_00_00_00.DAT", recordsOf(0, 10));
    // A reader takes the two newest and deletes nothing.
    EXPECT_EQ(logs::loadGraphWindow(0, 0).totalBytes, (8640u + 10u) * 18u);
    EXPECT_EQ(namesIn(dir()).size(), 3u);
    // The first write removes the oldest of the three. The newest has only 10 records, so values
    // 10 to 12 are appended there and make 13 in a row, with no new file for 01:00.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(logs::writeGraphRecord(recordOf(10 + i), at(2024, 3, 8, 1, 0, i)));
    EXPECT_EQ(namesIn(dir()), (std::vector<std::string>{"GRAPH_DATA_LOG_24HR24_03_07_00_00_00.DAT",
                                                         "GRAPH_DATA_LOG_24HR24_03_08_00_00_00.DAT"}));
    EXPECT_EQ(readAll(dir() / "GRAPH_DATA_LOG_24HR24_03_08_00_00_00.DAT"), recordsOf(0, 13));
}

} // namespace
