/*
 * Checks the status chart from the text of one cell up to a live window with its scroll bar. The
 * ChartRows tests call the text and skip functions directly, while the ChartView tests write log
 * files and ask the window for its input(). chartView turns that input into a draw list, so texts,
 * colours and places can be checked without reading pixels. Scrolling also goes through a
 * countdown in logs::logState(), shared with the code outside the window, which decides when the
 * chart follows the newest record again.
 */
#include "tests/logscreens/ScreenSupport.h"
#include "logscreens/StatusChart.h"

#include "screen/Palette.h"
#include "logs/ShortTermLog.h"
#include "platform/WindowMetrics.h"

#include <QFontMetrics>
#include <QScrollBar>

namespace {

using namespace logscreenstest;
using logscreens::chartView;
using logscreens::ChartInput;

// Hour 0 and hour 12 both show as 12, and a one-digit hour gets a leading blank so that the times
// line up. In Celsius 212 F gives 180 x 5 / 9 = 100, and 101 F gives 38.3, shown as 38.
TEST(ChartRows, CellsOfARecord)
{
    struct Case {
        int hour, minute;
        const char* time;
    } times[] = {{0, 7, "12:07AM 7/3"}, {13, 30, " 1:30PM 7/3"}, {12, 0, "12:00PM 7/3"}, {9, 5, " 9:05AM 7/3"}};
    for (const Case& c : times)
        EXPECT_EQ(logscreens::chartTimeText(record(0, c.hour, c.minute)), QLatin1String(c.time)) << c.hour;

    logs::LogRecord r = record(0, 0, 7);
    r.bytes[1] = 212;                      // dryer grain temperature 212 F
    r.bytes[6] = 0x03, r.bytes[7] = 0xF5;  // 1013 tenths: 101 F
    r.bytes[5] = 0, r.bytes[9] = 0;        // moisture in and out 0
    r.bytes[10] = 0, r.bytes[11] = 57;
    const QString deg = QString(QChar(0xB0));
    EXPECT_EQ(logscreens::chartRowTexts(r, false),
              (QStringList{"12:07AM 7/3", "212" + deg + "F", "0.0%", "0.0%", "101" + deg + "F", "57 %"}));
    EXPECT_EQ(logscreens::chartRowTexts(r, true)[1], "100" + deg + "C");
    EXPECT_EQ(logscreens::chartRowTexts(r, true)[4], "38" + deg + "C");
}

TEST(ChartRows, TheWidestCellsFitTheirColumns)
{
    logs::LogRecord r = record(0, 12, 59, 12, 31);
    r.bytes[0] = 0x01, r.bytes[1] = 0xF4;  // 500 F
    r.bytes[4] = 0x03, r.bytes[5] = 0xE7;  // 99.9 %
    r.bytes[8] = 0x03, r.bytes[9] = 0xE7;
    r.bytes[6] = 0x13, r.bytes[7] = 0x88;  // 500.0 F
    r.bytes[10] = 0, r.bytes[11] = 100;
    logscreens::ChartInput in;
    in.rows.push_back(r);
    const screen::DrawList d = chartView(in);
    int cells = 0;
    // Texts above y = 40 belong to the headings and are passed over, leaving the cells of the one
    // row.
    for (const screen::TextItem& t : d.texts) {
        if (t.rect.top() < 40)
            continue;
        ++cells;
        const QFontMetrics fm(screen::fontFor(t.font));
        EXPECT_LE(fm.horizontalAdvance(t.text), t.rect.width()) << t.text.toStdString();
    }
    // Without this count a chart that drew no cells would pass the width check.
    EXPECT_EQ(cells, 6);
}

// The skip is total - 7 - position, so 20 records at position 5 give 20 - 7 - 5 = 8. Position 0
// gives 13, one more than the 12 needed to reach the oldest page; shortTermWindow holds the start
// at 0. With false as first argument the position does not count.
TEST(ChartRows, SkipFollowsTheScrollPosition)
{
    EXPECT_EQ(logscreens::chartSkip(false, 5, 0), 0);
    EXPECT_EQ(logscreens::chartSkip(true, 20, 13), 0); // at the end
    EXPECT_EQ(logscreens::chartSkip(true, 20, 0), 13); // at the top: the oldest eight
    EXPECT_EQ(logscreens::chartSkip(true, 20, 5), 8);
}

// A suite name of its own is needed because GoogleTest does not allow TEST and TEST_F to share
// one.
class ChartView : public LogScreenTest {};

TEST_F(ChartView, HeadsLoggingFieldAndRows)
{
    ChartInput in;
    in.sampleMinutes = 5;
    const screen::DrawList stopped = chartView(in);
    const auto off = stopped.withString(15);
    EXPECT_EQ(off.size(), 1u); // the logging field says OFF
    EXPECT_EQ(off.back()->colour, screen::colour::maroon);
    EXPECT_EQ(off.back()->rect, screen::rectLTRB(363, 0, 391, 15));

    in.loggingActive = true;
    in.logFillPercent = 42;
    screen::DrawList d = chartView(in);
    ASSERT_NE(d.findText("42%"), nullptr);
    EXPECT_EQ(d.findText("42%")->rect, screen::rectLTRB(363, 15, 391, 30));
    EXPECT_EQ(d.withString(14).back()->colour, screen::colour::blue);
    ASSERT_NE(d.findText("5 S342"), nullptr);
    in.logFillPercent = 100;
    EXPECT_EQ(chartView(in).withString(243).size(), 1u);

    for (int i = 0; i < 8; ++i)
        in.rows.push_back(record(i, 10, i));
    d = chartView(in);
    const screen::TextItem* last = d.findText("10:07AM 7/3");
    ASSERT_NE(last, nullptr);
    // The eighth row: 152 is 40 + 7 x 16, so rows 15 high stand 16 apart below the headings.
    EXPECT_EQ(last->rect, screen::rectLTRB(0, 152, 100, 167));
    EXPECT_EQ(last->colour, screen::colour::green);
    EXPECT_EQ(d.lines.size(), 8u);
}

// Picks out the time column by its left edge at 0, below the headings. The order is that of
// drawing, so front() is the oldest row and back() the newest.
std::vector<QString> rowTimes(const screen::DrawList& d)
{
    std::vector<QString> t;
    for (const auto& item : d.texts)
        if (item.rect.left() == 0 && item.rect.top() >= 40)
            t.push_back(item.text);
    return t;
}

TEST_F(ChartView, FiveRecordsHideTheBarAndShowAllNewestLast)
{
    std::vector<logs::LogRecord> recs;
    for (int i = 0; i < 5; ++i)
        recs.push_back(record(i, 1, i));
    writeFile(shortTermDir() / "DATA_LOG_24HR24_07_03_01_00_00.DAT", recs);
    QWidget main;
    logscreens::StatusChartWindow chart(&main);
    chart.setGeometry(240, 40, 400, 205);
    main.show();
    const ChartInput in = chart.input();
    EXPECT_TRUE(chart.scrollBar()->isHidden());
    ASSERT_EQ(in.rows.size(), 5u);
    EXPECT_EQ(rowTimes(chartView(in)).back(), " 1:04AM 7/3");
}

TEST_F(ChartView, ScrollingBackAndFollowingAgain)
{
    std::vector<logs::LogRecord> recs;
    for (int i = 0; i < 20; ++i)
        recs.push_back(record(i, 2, i));
    writeFile(shortTermDir() / "DATA_LOG_24HR24_07_03_02_00_00.DAT", recs);
    QWidget main;
    logscreens::StatusChartWindow chart(&main);
    chart.setGeometry(240, 40, 400, 205);
    main.show();
    QScrollBar* bar = chart.scrollBar();
    ChartInput in = chart.input();
    EXPECT_FALSE(bar->isHidden());
    // The position at the end is 20 - 7 = 13, and the page there runs from 2:12 to 2:19.
    EXPECT_EQ(bar->value(), 13);
    EXPECT_EQ(rowTimes(chartView(in)).front(), " 2:12AM 7/3");

    // triggerAction acts as the operator's hand would, sending the signal for a user action, which
    // a plain setValue does not send. The 15 below is the countdown that this starts.
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(logs::logState().chartScrolled, 15);
    in = chart.input();
    EXPECT_EQ(rowTimes(chartView(in)).front(), " 2:00AM 7/3"); // the oldest eight
    EXPECT_EQ(rowTimes(chartView(in)).back(), " 2:07AM 7/3");

    // A new record while scrolled away: the view stays where the operator put it...
    recs.push_back(record(20, 2, 20));
    writeFile(shortTermDir() / "DATA_LOG_24HR24_07_03_02_00_00.DAT", recs);
    in = chart.input();
    EXPECT_EQ(rowTimes(chartView(in)).front(), " 2:00AM 7/3");
    // ...until 15 seconds have passed: then it follows the newest again.
    for (int i = 0; i < 15; ++i)
        logs::chartScrolledSecond();
    in = chart.input();
    EXPECT_EQ(rowTimes(chartView(in)).back(), " 2:20AM 7/3");
    EXPECT_EQ(rowTimes(chartView(in)).front(), " 2:13AM 7/3");

    bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(logs::logState().chartScrolled, 15);
    // Reaching the end by hand clears the countdown at once, so the chart need not wait 15 seconds
    // to follow the newest record.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd); // back at the end
    EXPECT_EQ(logs::logState().chartScrolled, 0);
    savePng(&chart, "status-chart");
}

} // namespace
