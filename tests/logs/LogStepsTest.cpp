/*
 * These tests drive the once-a-second logging steps with a made-up clock and raw status bytes, and
 * check in which seconds records are written. The helper second() runs the steps for one moment:
 * long-term log, update of the logging-active flag, then short-term and graph log. The steps count
 * down from call to call in shared state, so a test has to feed them consecutive seconds, and the
 * fixture resets that state before each test. The last test stands apart and checks the speed-up
 * of the platform clock itself.
 */
#include "logs/LogSteps.h"
#include "tests/logs/LogTestSupport.h"
#include "logs/ShortTermLog.h"

#include "link/DryerState.h"

#include <unistd.h>

namespace {

using namespace logtest;

class Steps : public VolumeFixture {
protected:
    void SetUp() override
    {
        VolumeFixture::SetUp();
        // The dryer state and the log state are shared by the whole process, so both are reset
        // here; otherwise countdowns left by one test would move the write times of the next.
        s().reset();
        logs::logState() = logs::LogState{};
    }
    static dryer::DryerState& s() { return dryer::dryerState(); }
    // Writes one raw status byte. Values of two bytes need two calls, low byte first.
    static void set(int offset, uint8_t v) { s().status[offset].store(v); }
    fs::path longTerm() const { return root_ / "Hard Disk" / "DataLog" / "LongTermDataLog.dat"; }
    fs::path shortTermDir() const { return root_ / "Hard Disk" / "ShortTermDataLog"; }
    fs::path graphDir() const { return root_ / "Hard Disk" / "GraphDataLog"; }

    // One second of the tick's logging steps, in their order.
    logs::LongTermStep second(int64_t t, int sampleMinutes = 10, logs::ShortTermStep* st = nullptr)
    {
        const platform::LocalTime now = logs::localFromSeconds(t);
        const logs::LongTermStep lt = logs::longTermLogStep(s(), now);
        logs::updateLoggingActive(s());
        const logs::ShortTermStep step = logs::shortTermAndGraphLogStep(s(), now, sampleMinutes);
        if (st)
            *st = step;
        return lt;
    }
    int64_t t0 = logs::secondsFromLocal(at(2024, 3, 7, 6, 0, 0));
};

TEST_F(Steps, LongTermRecordOnTheFirstTickAndThenEvery12)
{
    set(dryer::off::setting289, 1);
    set(dryer::off::dryerStatus172, 0x01);
    std::vector<int> ran;
    for (int i = 0; i < 40; ++i)
        if (second(t0 + i).ran)
            ran.push_back(i);
    EXPECT_EQ(ran, (std::vector<int>{0, 12, 24, 36}));
    // The first record ran before loggingActive was first set: it is not written.
    const std::string text = readAll(longTerm());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(Steps, LoggerOffStillCreatesTheFileAndRefreshesTheFill)
{
    set(dryer::off::setting289, 0);
    set(dryer::off::dryerStatus171, 0x40);
    // This size reads as 71 percent, above the limit for the question. With the logger off the
    // fill is still reported, but nothing is asked and the file does not grow.
    writeAll(longTerm(), std::string(3722445, 'x'));
    const auto step = second(t0);
    EXPECT_TRUE(step.fillKnown);
    EXPECT_FALSE(step.askFullQuestion);
    EXPECT_EQ(logs::logFillPercent(), 71);
    EXPECT_EQ(fs::file_size(longTerm()), 3722445u);
    fs::remove(longTerm());
    // Twelve more seconds reach the next run of the step, at second 12, which creates the file
    // again with a fill of 0.
    for (int i = 1; i <= 12; ++i)
        second(t0 + i);
    EXPECT_TRUE(fs::exists(longTerm()));
    EXPECT_EQ(logs::logFillPercent(), 0);
}

TEST_F(Steps, TheCloseToFullQuestionComesOnceAbove70)
{
    set(dryer::off::setting289, 1);
    set(dryer::off::dryerStatus172, 0x01);
    writeAll(longTerm(), std::string(3670017, 'x')); // 70: not yet
    EXPECT_FALSE(second(t0).askFullQuestion);
    EXPECT_EQ(logs::logFillPercent(), 70);
    // The file is pushed over the limit between two runs. Runs follow at seconds 12, 24, 36 and
    // 48, but just one of them may ask.
    fs::resize_file(longTerm(), 3722445); // 71
    int asked = 0;
    for (int i = 1; i < 60; ++i)
        asked += second(t0 + i).askFullQuestion;
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(logs::logState().fullWarningPending);
}

TEST_F(Steps, ShortTermEverySampleTimeOfOperationOnly)
{
    std::vector<int> written;
    for (int i = 0; i < 400; ++i) {
        // Stopped for seconds 100 to 199: those seconds neither count nor write, so the
        // 20 seconds left at second 99 run out at 219.
        set(dryer::off::dryerStatus172, i >= 100 && i < 200 ? 0 : 1);
        logs::ShortTermStep st;
        second(t0 + i, 1, &st);
        if (st.shortTermWritten)
            written.push_back(i);
    }
    // Counted in active seconds, the writes fall at 0, 60, 120, 180 and 240: second 220 is the
    // 120th once the 100 stopped seconds are taken out.
    EXPECT_EQ(written, (std::vector<int>{0, 60, 220, 280, 340}));
    EXPECT_EQ(logs::shortTermRecordCount(), 5);

    // A sample time accepted in the dialog: the next active second writes.
    logs::restartShortTermSampling();
    logs::ShortTermStep st;
    second(t0 + 400, 1, &st);
    EXPECT_TRUE(st.shortTermWritten);
}

// Unlike the short-term log, which writes in its first active second, the graph log waits out its
// ten seconds first.
TEST_F(Steps, GraphRecordAfterTenSecondsThenEveryTen)
{
    set(dryer::off::dryerStatus172, 1);
    std::vector<int> written;
    for (int i = 0; i < 45; ++i) {
        logs::ShortTermStep st;
        second(t0 + i, 10, &st);
        if (st.graphWritten)
            written.push_back(i);
    }
    EXPECT_EQ(written, (std::vector<int>{10, 20, 30, 40}));
}

TEST_F(Steps, ARunningDryerFillsAFileIn1430MinutesAndThe145thOpensTheNext)
{
    set(dryer::off::dryerStatus172, 1);
    set(dryer::off::grainTempSelect, 1);
    set(91, 0x2C); // 300 F, low byte first
    set(92, 0x01);
    // This gives 86,401 seconds, 0 to 86,400. At one record in 600 seconds that makes 145 records,
    // the last of them exactly 24 hours after the first.
    const int64_t seconds = 1430 * 60 + 600 + 1;
    for (int64_t i = 0; i < seconds; ++i)
        second(t0 + i);
    const auto names = namesIn(shortTermDir());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "DATA_LOG_24HR24_03_07_06_00_00.DAT");
    const std::string first = readAll(shortTermDir() / names[0]);
    // 144 records of 18 bytes fill the first file; the 145th then opens a file named after its own
    // time, 06:00 the next day.
    ASSERT_EQ(first.size(), 2592u);
    // The 144th record: 1430 minutes after the first (06:00 + 23:50 = 05:50 next day).
    const auto* last = reinterpret_cast<const uint8_t*>(first.data()) + 143 * 18;
    EXPECT_EQ(last[13], 5);
    EXPECT_EQ(last[14], 50);
    EXPECT_EQ(last[17], 8);
    // The record stores the temperature high byte first, while the status bytes have it low byte
    // first: 0x2C, 0x01 there becomes 0x01, 0x2C here, which is 300.
    EXPECT_EQ(last[0] << 8 | last[1], 300);
    EXPECT_EQ(names[1], "DATA_LOG_24HR24_03_08_06_00_00.DAT");
    EXPECT_EQ(fs::file_size(shortTermDir() / names[1]), 18u);
    // The graph log wrote at seconds 10 to 86,400, which is 8640 records. They fill one file
    // exactly, so there is no second one yet.
    EXPECT_EQ(namesIn(graphDir()).size(), 1u);
}

TEST_F(Steps, AnUnknownGrainSelectRepeatsTheLastValue)
{
    // The caller keeps the last value, and the function updates it when the selection is a known
    // one. Before that, an unknown selection returns the starting 0.
    uint16_t last = 0;
    set(dryer::off::grainTempSelect, 7);
    EXPECT_EQ(logs::selectedGrainTemperature(s(), &last), 0);
    set(dryer::off::grainTempSelect, 0);
    set(93, 0x34);
    set(94, 0x12);
    EXPECT_EQ(logs::selectedGrainTemperature(s(), &last), 0x1234);
    set(dryer::off::grainTempSelect, 3);
    EXPECT_EQ(logs::selectedGrainTemperature(s(), &last), 0x1234);
    set(dryer::off::grainTempSelect, 2);
    set(89, 0x05);
    set(90, 0x00);
    EXPECT_EQ(logs::selectedGrainTemperature(s(), &last), 5);
}

} // namespace

namespace {

TEST(ClockRate, TheClockRunsFasterAndBackToRealTime)
{
    const int64_t before = logs::secondsFromLocal(platform::localTime());
    platform::setClockRate(3600);
    ::usleep(50000);
    const int64_t fast = logs::secondsFromLocal(platform::localTime());
    // The rate applies to the whole process, so it is set back before the checks. The next reading
    // must be real time again, within 2 seconds of the start and not 180 ahead.
    platform::setClockRate(1);
    const int64_t after = logs::secondsFromLocal(platform::localTime());
    // The lower bound leaves some room below 180 for whole-second readings; the upper one allows
    // for a sleep that lasts up to half a second on a busy machine.
    EXPECT_GE(fast - before, 150); // 0.05 s x 3600 = 180 s
    EXPECT_LT(fast - before, 1800);
    EXPECT_LE(after - before, 2);
    EXPECT_EQ(platform::clockRate(), 1.0);
}

} // namespace
