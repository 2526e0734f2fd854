#pragma once
// The graph screen: GRAPH_WINDOW with its six trace buttons, the history scroll bar
// and the setup button, and its drawing child DRAW_GRAPH_WINDOW.
#include "screen/Draw.h"
#include "logs/GraphLog.h"

#include <QAbstractButton>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

namespace logscreens {

constexpr int kGraphScrollBarId = 36899;
constexpr int kGraphSetupButtonId = 36879;

struct TraceButtonDef {
    logs::Trace trace;
    int id;
    const char* windowName;
    int face; // button picture entry
    QPoint at;
};
constexpr TraceButtonDef kTraceButtons[logs::kTraceCount] = {
    {logs::moistureInTrace, 36872, "GRAPH_MOIST_IN_BUTTON", 64, {8, 260}},
    {logs::tempInTrace, 36873, "GRAPH_TEMP_IN_BUTTON", 65, {8, 300}},
    {logs::moistureOutTrace, 36874, "GRAPH_MOIST_OUT_BUTTON", 66, {138, 260}},
    {logs::tempOutTrace, 36875, "GRAPH_TEMP_OUT_BUTTON", 67, {138, 300}},
    {logs::dryerGrainTrace, 36876, "GRAPH_DRYER_GRAIN_TEMP_BUTTON", 68, {270, 260}},
    {logs::meterRollTrace, 36877, "GRAPH_MR_SPEED_BUTTON", 69, {270, 300}},
};

// "%d:%02dAM" on the 12-hour clock, and the centre label with "%d/%02d".
QString graphTimeText(int hour, int minute);
QString graphCentreText(int hour, int minute, int month, int day);
// A scale value as its trace labels it.
QString scaleLabel(logs::Trace trace, int value);

struct GraphLayers {
    screen::DrawList under; // fill, grid, base line, scale labels, traces
    screen::DrawList over;  // the grey frame, the time labels, the history label
};
// What the drawing window shows for the loaded data, the trace flags (bits as in
// GRAPH_TRACES_ON_OFF) and the history position.
GraphLayers graphView(const logs::GraphData& g, uint8_t traces, int history);

// History position h, shared by the graph window and the drawing window.
int& graphHistory();

class DrawGraphWindow : public QWidget {
public:
    explicit DrawGraphWindow(QWidget* parent);
    // The data and the lists of the last paint (tests, benchmarks).
    GraphLayers layersNow();

protected:
    void paintEvent(QPaintEvent*) override;
};

class GraphWindow : public QWidget {
public:
    explicit GraphWindow(QWidget* parent);

    QScrollBar* scrollBar() const { return bar_; }
    DrawGraphWindow* drawing() const { return drawing_; }
    // A trace button's command.
    void toggleTrace(logs::Trace trace);
    // The scroll bar's line and page steps: back (older) or forward.
    void stepHistory(bool back);
    void syncScrollBar();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QScrollBar* bar_;
    QPushButton* setup_;
    DrawGraphWindow* drawing_;
    bool syncing_ = false;
};

// Repaints the graph and its drawing window (after a record or a new scale).
void repaintGraph();
GraphWindow* graphWindow();

} // namespace logscreens
