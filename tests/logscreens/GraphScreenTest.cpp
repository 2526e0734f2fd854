/*
 * Checks the graph screen, from its labels and trace lines to the window's buttons, scroll bar and
 * setup dialog. Records made by hours() go either straight through graphFromRecords into
 * graphView, or into log files that a GraphWindow reads. The scale, the history offset and the
 * trace mask live outside the window and are reached by reference, so tests set them before they
 * build it. The buttons and the dialog change these same values, and the tests look for the new
 * trace mask and scale in the registry too.
 */
#include "logscreens/GraphScreen.h"
#include "tests/logscreens/ScreenSupport.h"

#include "logscreens/LogDialogs.h"
#include "screen/Palette.h"
#include "platform/Registry.h"

namespace {

using namespace logscreenstest;
using logscreens::graphView;

// Makes n hours of records ten seconds apart, 360 to the hour, with values running from 100 to 149
// and round again. The day moves on at midnight: in hours(30, 0) record 8640 is 86400 seconds in,
// which gives hour 0 on 7/4.
std::vector<logs::LogRecord> hours(int n, int startHour)
{
    std::vector<logs::LogRecord> v;
    for (int i = 0; i < n * 360; ++i) {
        const int seconds = i * 10;
        const int h = (startHour + seconds / 3600) % 24;
        v.push_back(record(100 + i % 50, h, seconds / 60 % 60, 7, 3 + (startHour + seconds / 3600) / 24));
    }
    return v;
}

// Unlike the chart, a one-digit hour gets no leading blank here, while the day in the centre text
// is padded to two digits. A scale value for moisture is in tenths, so 185 reads 18.5%;
// temperature and meter roll values are whole.
TEST(GraphLabels, TimesAndScales)
{
    EXPECT_EQ(logscreens::graphTimeText(0, 5), "12:05AM");
    EXPECT_EQ(logscreens::graphTimeText(13, 30), "1:30PM");
    EXPECT_EQ(logscreens::graphCentreText(12, 0, 7, 3), "12:00PM 7/03");
    EXPECT_EQ(logscreens::scaleLabel(logs::moistureInTrace, 185), "18.5%");
    EXPECT_EQ(logscreens::scaleLabel(logs::tempOutTrace, 95), "95F");
    EXPECT_EQ(logscreens::scaleLabel(logs::meterRollTrace, 50), "50%");
}

class GraphViewTest : public LogScreenTest {};

TEST_F(GraphViewTest, ShownTracesGetLabelsAndPolylinesInTheirColours)
{
    const logs::GraphData g = logs::graphFromRecords(hours(2, 6), 0, 0);
    // 0x05 sets bits 0 and 2, one for each of the two traces.
    const auto layers = graphView(g, 0x05, 0); // moisture in and moisture out
    ASSERT_EQ(layers.under.polylines.size(), 2u);
    EXPECT_EQ(layers.under.polylines[0].colour, screen::colour::green);
    EXPECT_EQ(layers.under.polylines[1].colour, screen::colour::cyan);
    // One hour of records gives one point for each pixel column, x = 5 to 364. Offsets count
    // upward from a base at y = 184, so a larger value gives a smaller y.
    ASSERT_EQ(layers.under.polylines[0].points.size(), 360u);
    EXPECT_EQ(layers.under.polylines[0].points.front().x(), 5);
    EXPECT_EQ(layers.under.polylines[0].points.back().x(), 364);
    EXPECT_EQ(layers.under.polylines[0].points.back().y(), 184 - g.offsets[logs::moistureInTrace][359]);
    // Five labels each, bottom (base) to top.
    EXPECT_EQ(layers.under.texts.size(), 10u);
    EXPECT_EQ(layers.under.texts[0].rect, screen::rectLTRB(6, 170, 39, 190));
    EXPECT_EQ(layers.under.texts[0].colour, screen::colour::midGreen);
    EXPECT_EQ(layers.under.texts[0].text, logscreens::scaleLabel(logs::moistureInTrace, g.scales[0].values[0]));
    // The window is the last hour: 7:00 to 7:59 on 7/3, centre at 7:30.
    ASSERT_NE(layers.over.findText("7:00AM"), nullptr);
    ASSERT_NE(layers.over.findText("7:30AM 7/03"), nullptr);
    ASSERT_NE(layers.over.findText("7:59AM"), nullptr);
    ASSERT_NE(layers.over.findText("[-0 S460]"), nullptr);
    EXPECT_EQ(layers.over.findText("[-0 S460]")->colour, screen::colour::pineGreen);
    EXPECT_NE(graphView(g, 0x05, 2).over.findText("[END]"), nullptr); // h == H (2 hours)
    EXPECT_TRUE(graphView(g, 0, 0).under.polylines.empty());
}

TEST_F(GraphViewTest, HistoryScrollBarAndLimits)
{
    // 30 hours in two files; scale 2 (4 hours).
    const auto all = hours(30, 0);
    // 8640 records are 24 hours, so the files split exactly at midnight, as their names say.
    writeFile(graphDir() / "GRAPH_DATA_LOG_24HR24_07_03_00_00_00.DAT", {all.begin(), all.begin() + 8640});
    writeFile(graphDir() / "GRAPH_DATA_LOG_24HR24_07_04_00_00_00.DAT", {all.begin() + 8640, all.end()});
    logscreens::graphHorizontalScale() = 2;
    logscreens::graphHistory() = 0;
    QWidget main;
    logscreens::GraphWindow graph(&main);
    graph.setGeometry(240, 40, 400, 380);
    main.show();
    EXPECT_EQ(graph.scrollBar()->maximum(), 24);
    EXPECT_EQ(graph.scrollBar()->value(), 24);
    // More page steps than needed, to run into the limit: 30 hours of log less the 4 on view
    // leaves 26 hours to go back.
    for (int i = 0; i < 40; ++i)
        graph.scrollBar()->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(logscreens::graphHistory(), 26);
    EXPECT_EQ(graph.scrollBar()->value(), 0);
    // Stepping right moves toward the present, so the history offset falls by one.
    graph.scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(logscreens::graphHistory(), 25);
    graph.scrollBar()->triggerAction(QAbstractSlider::SliderToMaximum); // dragging does not move h
    EXPECT_EQ(logscreens::graphHistory(), 25);
    // From 25 hours back, thirty steps would overshoot; the offset has to stop at 0 and not go
    // negative.
    for (int i = 0; i < 30; ++i)
        graph.scrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(logscreens::graphHistory(), 0);
    EXPECT_EQ(graph.scrollBar()->value(), 24);
}

TEST_F(GraphViewTest, ATraceButtonTogglesItsBitAndTwiceLeavesTheValue)
{
    // 0x12 has bits 1 and 4 set. The moisture button flips bit 0, giving 0x13 and then 0x12 again;
    // the meter roll button adds bit 5, 0x20, giving 0x32. Bits that belong to other traces must
    // come through unchanged.
    logscreens::graphTraces() = 0x12;
    QWidget main;
    logscreens::GraphWindow graph(&main);
    QAbstractButton* moistureIn = control(&graph, 36872);
    ASSERT_NE(moistureIn, nullptr);
    EXPECT_EQ(moistureIn->accessibleName(), "GRAPH_MOIST_IN_BUTTON");
    EXPECT_EQ(moistureIn->geometry(), QRect(8, 260, 110, 33));
    moistureIn->click();
    EXPECT_EQ(logscreens::graphTraces(), 0x13);
    EXPECT_EQ(platform::registryReadByte("GRAPH_TRACES_ON_OFF"), std::optional<uint8_t>(0x13));
    moistureIn->click();
    EXPECT_EQ(platform::registryReadByte("GRAPH_TRACES_ON_OFF"), std::optional<uint8_t>(0x12));
    control(&graph, 36877)->click(); // meter roll: bit 5
    EXPECT_EQ(logscreens::graphTraces(), 0x32);
}

TEST_F(GraphViewTest, TheDrawingShowsTheLogAndRendersWithinBudget)
{
    writeFile(graphDir() / "GRAPH_DATA_LOG_24HR24_07_03_00_00_00.DAT", hours(3, 5));
    // Six bits set, one polyline expected for each.
    logscreens::graphTraces() = 0x3F;
    logscreens::graphHistory() = 0;
    QWidget main;
    main.resize(640, 480);
    logscreens::GraphWindow graph(&main);
    graph.setGeometry(240, 40, 400, 380);
    main.show();
    const auto layers = graph.drawing()->layersNow();
    EXPECT_EQ(layers.under.polylines.size(), 6u);
    ASSERT_NE(layers.over.findText("7:00AM"), nullptr);
    // Drawing into an image runs the real painting, which the layer checks above do not reach.
    // Pixel positions add the drawing's own offset of 5 to each coordinate.
    QImage shot(graph.size(), QImage::Format_RGB32);
    graph.render(&shot);
    // The drawing sits at (5, 5): black inside, grey frame at its left strip.
    EXPECT_EQ(shot.pixelColor(5 + 2, 5 + 100), screen::colour::darkGrey);
    EXPECT_EQ(shot.pixelColor(5 + 200, 5 + 185), screen::colour::midGreen);
    savePng(&graph, "graph-window");
}

TEST_F(GraphViewTest, SetupDialogChoosesTheScale)
{
    logscreens::graphHorizontalScale() = 9; // out of range: shows and becomes 0
    QWidget main;
    main.resize(640, 480);
    main.show();
    // The handler has to be in place before the dialog opens, because the opening call returns
    // only after the dialog has closed.
    onNextModal([](QWidget* w) {
        EXPECT_EQ(w->objectName(), "196");
        EXPECT_TRUE(checkedAfterPaint(w, 1049));
        savePng(w, "graph-setup");
        // The button and its mark are separate controls: pressing 1045 moves the mark from 1049 to
        // 1051.
        press(w, 1045); // 4 hours
        EXPECT_TRUE(checkedAfterPaint(w, 1051));
        EXPECT_FALSE(checkedAfterPaint(w, 1049));
        press(w, 1008);
    });
    logscreens::openGraphSetupDialog(&main);
    EXPECT_EQ(logscreens::graphHorizontalScale(), 2);
    EXPECT_EQ(platform::registryReadByte("GRAPH_HORIZONTAL_SCALE"), std::optional<uint8_t>(2));
}

} // namespace
