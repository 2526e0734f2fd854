// What a record holds: the node name, the warning text of the card, the local date and
// time, and the code read back from the text for the help files.
#include "tests/history/HistorySupport.h"
#include "status/ShutdownHistoryView.h"
#include "tests/status/TestCard.h"

#include "platform/VolumeRoot.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace historytest;
using namespace std::chrono_literals;

TEST(HistoryNodeNames, EveryNodeIdHasItsName)
{
    // Nodes 2 to 7 are numbered from 1 by taking off 1 (4 gives #3), nodes 8 to 13 by taking off 7
    // (13 gives INT #6). An id outside 1 to 15 gives an empty name, not an error.
    const std::pair<int, const char*> cases[] = {
        {1, "DISPLAY I/O"},         {2, "FAN/HEATER #1"},       {4, "FAN/HEATER #3"},       {7, "FAN/HEATER #6"},
        {8, "FAN/HEATER INT #1"},   {13, "FAN/HEATER INT #6"},  {14, "MAIN I/O"},           {15, "MOISTURE CONT"},
        {0, ""},                    {16, ""},                   {-1, ""},                   {255, ""},
    };
    for (const auto& [node, name] : cases)
        EXPECT_EQ(logs::shutdownNodeName(node), QLatin1String(name)) << node;
}

TEST(HistoryTimes, DateAndTimeAreShownAsThePanelShowsThem)
{
    struct Case {
        platform::LocalTime t;
        const char* date;
        const char* time;
    };
    // The edges of the twelve-hour clock: hour 0 is 12 AM and hour 12 is 12 PM. Seconds are
    // dropped, not rounded, so 12:00:59 still reads 12:00 PM. The day and the minute keep a
    // leading zero, the hour does not.
    const Case cases[] = {
        {{2026, 12, 5, 15, 7, 0, 0}, "Dec 05, 2026", "3:07 PM"},
        {{2026, 1, 1, 0, 0, 0, 0}, "Jan 01, 2026", "12:00 AM"},
        {{2026, 6, 30, 12, 0, 59, 0}, "Jun 30, 2026", "12:00 PM"},
        {{2024, 2, 29, 23, 59, 0, 0}, "Feb 29, 2024", "11:59 PM"},
        {{2000, 3, 1, 9, 5, 0, 0}, "Mar 01, 2000", "9:05 AM"},
    };
    for (const Case& c : cases) {
        const int64_t ft = logs::fileTimeOf(c.t);
        EXPECT_EQ(logs::historyDate(ft), QLatin1String(c.date));
        EXPECT_EQ(logs::historyTime(ft), QLatin1String(c.time));
        // The way back must give the same fields down to the second. The weekday is left out of
        // this comparison and has its own check below.
        const platform::LocalTime back = logs::localTimeOfFileTime(ft);
        EXPECT_EQ(std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second),
                  std::tie(c.t.year, c.t.month, c.t.day, c.t.hour, c.t.minute, c.t.second));
    }
    // A file time counts 100 ns steps from 1601: 2000-01-01 00:00 is 125911584000000000.
    EXPECT_EQ(logs::fileTimeOf({2000, 1, 1, 0, 0, 0, 0}), 125911584000000000LL);
    EXPECT_EQ(logs::localTimeOfFileTime(125911584000000000LL).dayOfWeek, 6); // a Saturday
    // A time from a damaged record is still shown as some date, never past 9999.
    EXPECT_EQ(logs::historyDate(-5), QLatin1String("Jan 01, 1601"));
    // INT64_MAX steps of 100 ns reach far beyond the year 9999, so the date stops at its last day,
    // just as a negative time stops at the first day of 1601.
    EXPECT_EQ(logs::historyDate(INT64_MAX), QLatin1String("Dec 31, 9999"));
}

TEST(HistoryHelpCode, TheFourDigitsAtTheStartNameTheHelpFiles)
{
    struct Case {
        const char* text;
        status::HelpCode code;
    };
    // Two hexadecimal digits make each number, so 0E05 gives 14 and 5. A character that is no
    // upper case hexadecimal digit counts as 0 in its own place: 1G2H reads as 10 and 20
    // hexadecimal. Missing characters count as 0 too, so 0E gives 14 and 0.
    const Case cases[] = {
        {"0E05 REAR DISCHARGE AUGER OVERLOAD", {14, 5}},
        {"0403 HIGH LIMIT", {4, 3}},
        {"FFFF", {255, 255}},
        {"0e05 lower case is not a digit", {0, 5}},
        {"1G2H not hexadecimal", {0x10, 0x20}},
        {"User Accepted Auto-Start MC Setup", {0, 0}},
        {"0E", {14, 0}},
        {"", {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(status::helpCodeOfRow(QString::fromLatin1(c.text)), c.code) << c.text;
}

class Recording : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder has to be there before the store is opened in it. The clear comes last
        // because the tests share one store behind the logs functions, and rows left by an earlier
        // test would upset the counts.
        card::install();
        QDir().mkpath(QString::fromStdString(platform::hostPath("\\Hard Disk")));
        logs::openShutdownStore();
        logs::clearShutdownHistory();
    }
    std::vector<logs::ShutdownRow> rows(int sort = 2)
    {
        // Records are flushed first, so that the list read next holds what the test has just
        // recorded. These are EXPECTs because an ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(logs::flushShutdownRecords(5s));
        std::vector<logs::ShutdownRow> r;
        EXPECT_TRUE(logs::fillShutdownList(r, sort));
        return r;
    }
};

TEST_F(Recording, AShutdownIsStoredWithTheCardsTextTheNodeNameAndTheTimeOfTheCall)
{
    card::setWarningText(4, 3, QStringLiteral("0403 FAN/HEATER HIGH LIMIT"));
    const platform::LocalTime before = platform::localTime();
    logs::recordShutdown(4, 3);
    const auto got = rows();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].warning, QStringLiteral("0403 FAN/HEATER HIGH LIMIT"));
    EXPECT_EQ(got[0].node, QStringLiteral("FAN/HEATER #3"));
    const platform::LocalTime after = platform::localTime();
    // The clock may pass into the next minute or day during the call. With 3:07 before and 3:08
    // after, either is right, so the row has to match one of the two ends.
    const int64_t lo = logs::fileTimeOf(before), hi = logs::fileTimeOf(after);
    EXPECT_TRUE(got[0].date == logs::historyDate(lo) || got[0].date == logs::historyDate(hi));
    EXPECT_TRUE(got[0].time == logs::historyTime(lo) || got[0].time == logs::historyTime(hi));
    EXPECT_EQ(logs::refreshShutdownCount(), 1);
    EXPECT_EQ(logs::shutdownRecordCount(), 1);
}

TEST_F(Recording, AWarningWithoutATextAndTheAutoStartAcceptanceAreRecordedToo)
{
    logs::recordShutdown(9, 7); // a Fan/Heater Interface: no warning table
    logs::recordAutoStartAccepted();
    const auto got = rows();
    // The acceptance was recorded last and is expected first. Should both records carry the same
    // time, the store falls back on record order, which the list reverses.
    ASSERT_EQ(got.size(), 2u);
    // Newest first.
    EXPECT_EQ(got[0].warning, QStringLiteral("User Accepted Auto-Start MC Setup"));
    EXPECT_EQ(got[0].node, QStringLiteral("Global"));
    EXPECT_EQ(got[1].warning, QString());
    EXPECT_EQ(got[1].node, QStringLiteral("FAN/HEATER INT #2"));
}

TEST_F(Recording, TheListShowsTheReverseOfEachSortOrder)
{
    // A (oldest), B, C with keys chosen so each order differs.
    ASSERT_TRUE(logs::shutdownStore()
                    .append({record("A WARNING", "MAIN I/O", at(2026, 10, 1, 1, 0)),
                             record("C WARNING", "DISPLAY I/O", at(2026, 10, 2, 1, 0)),
                             record("B WARNING", "FAN/HEATER #1", at(2026, 10, 3, 1, 0))})
                    .ok());
    // Keeps the first letter of each warning, so an expected order can be written as three
    // letters.
    auto warningsOf = [&](int sort) {
        std::vector<QString> w;
        for (const logs::ShutdownRow& r : rows(sort))
            w.push_back(r.warning.left(1));
        return w;
    };
    EXPECT_EQ(warningsOf(0), (std::vector<QString>{"C", "B", "A"}));
    EXPECT_EQ(warningsOf(1), (std::vector<QString>{"A", "B", "C"})); // MAIN I/O, FAN/HEATER #1, DISPLAY I/O
    EXPECT_EQ(warningsOf(2), (std::vector<QString>{"B", "C", "A"})); // newest first
    // The list starts with one row in it, to show that a sort number outside 0 to 2 is refused and
    // also empties the list instead of leaving old rows in it.
    std::vector<logs::ShutdownRow> r{logs::ShutdownRow{}};
    EXPECT_FALSE(logs::fillShutdownList(r, 3));
    EXPECT_TRUE(r.empty());
}

} // namespace
