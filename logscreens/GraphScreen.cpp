/*
 * Draws the logged dryer variables as scrolling traces and runs the controls around them.
 * graphView turns loaded data, trace flags and a history position into two draw lists, and
 * DrawGraphWindow paints the under list first and the over list on top. GraphWindow owns the
 * buttons and the scroll bar; their handlers change the shared flags or history position and then
 * ask the drawing child to repaint, which loads the data afresh. The window registers itself in a
 * guarded pointer, through which repaintGraph reaches it from elsewhere.
 */
#include "logscreens/GraphScreen.h"

#include "logscreens/LogDialogs.h"
#include "logscreens/LogPreferences.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "screen/PictureButton.h"

#include "text/ButtonFaces.h"
#include "text/Text.h"

#include <QPainter>
#include <QPointer>

namespace logscreens {

namespace {

using screen::Align;
using screen::rectLTRB;
namespace colour = screen::colour;

// The QPointer turns null by itself when the window is destroyed, so callers test it instead of
// being told. It holds one window; constructing another replaces the entry.
QPointer<GraphWindow>& theGraph()
{
    static QPointer<GraphWindow> g;
    return g;
}

struct TraceLook {
    int labelLeft, labelRight;
    Align align;
    QColor label, trace;
};
// Indexed by trace number in graphView, so the rows must stay in the order of logs::Trace.
const TraceLook kLook[logs::kTraceCount] = {
    {6, 39, Align::left, colour::midGreen, colour::green},    // moisture in
    {35, 65, Align::left, colour::brown, colour::lightOrange},     // incoming grain temperature
    {60, 90, Align::left, colour::teal, colour::cyan},        // moisture out
    {280, 310, Align::right, colour::plum, colour::magenta}, // discharge grain temperature
    {310, 337, Align::right, colour::olive, colour::yellow},  // dryer grain temperature
    {340, 365, Align::right, colour::maroon, colour::red},   // meter roll speed
};

// The label rows of the five scale values, bottom to top.
constexpr int kLabelRows[5][2] = {{170, 190}, {142, 162}, {95, 115}, {47, 67}, {5, 20}};

QString twelveHour(int hour, int minute)
{
    // Hours 0 and 12 both read as 12, and 13 becomes 1. The minute is padded, so 13 and 5 give
    // 1:05.
    const int h12 = hour % 12 == 0 ? 12 : hour % 12;
    return QStringLiteral("%1:%2").arg(h12).arg(minute, 2, 10, QLatin1Char('0'));
}

} // namespace

QString graphTimeText(int hour, int minute)
{
    return twelveHour(hour, minute) + (hour < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}

QString graphCentreText(int hour, int minute, int month, int day)
{
    // For example 13, 5, 7, 4 gives "1:05PM 7/04"; the day is padded and the month is not.
    return graphTimeText(hour, minute) + QStringLiteral(" %1/%2").arg(month).arg(day, 2, 10, QLatin1Char('0'));
}

// Moisture values are held in tenths, so 153 reads "15.3%". The meter roll is a whole percentage,
// and the remaining traces are whole degrees.
QString scaleLabel(logs::Trace trace, int value)
{
    switch (trace) {
    case logs::moistureInTrace:
    case logs::moistureOutTrace:
        return QStringLiteral("%1.%2%").arg(value / 10).arg(value % 10);
    case logs::meterRollTrace:
        return QStringLiteral("%1%").arg(value);
    default:
        return QStringLiteral("%1F").arg(value);
    }
}

// Builds the picture without touching a widget or the shared state, so the same arguments give the
// same layers, apart from the looked-up text of string 460. Traces that are switched off add
// neither labels nor a line.
GraphLayers graphView(const logs::GraphData& g, uint8_t traces, int history)
{
    GraphLayers layers;
    screen::DrawList& d = layers.under;
    d.fill = colour::black;
    // Dotted grid lines, one pixel in every three, at heights matching the middle three label
    // rows.
    for (int y : {47, 95, 142})
        for (int x = 1; x <= 376; x += 3)
            d.box(QRect(x, y, 1, 1), colour::green);
    d.box(QRect(0, 185, 381, 1), colour::midGreen);

    const screen::FontSpec labelFont = screen::tahoma(12, 400);
    for (int t = 0; t < logs::kTraceCount; ++t) {
        if (!screen::bit(traces, t))
            continue;
        const auto trace = static_cast<logs::Trace>(t);
        const TraceLook& look = kLook[t];
        for (int k = 0; k < 5; ++k)
            d.text(scaleLabel(trace, g.scales[t].values[static_cast<size_t>(k)]), 0,
                   rectLTRB(look.labelLeft, kLabelRows[k][0], look.labelRight, kLabelRows[k][1]), labelFont,
                   look.label, look.align);
        screen::PolylineItem line;
        line.colour = look.trace;
        line.points.reserve(logs::kGraphPoints);
        // Offsets count upwards from the bottom while y grows downwards: offset 0 lands on row
        // 184, just above the base line at 185, and offset 100 on row 84. Point 0 starts at x 5,
        // where the left frame strip ends.
        for (int i = 0; i < logs::kGraphPoints; ++i)
            line.points.emplace_back(5 + i, 184 - g.offsets[t][static_cast<size_t>(i)]);
        d.polylines.push_back(std::move(line));
    }

    screen::DrawList& o = layers.over;
    // The frame strips belong to the upper layer so that they cover whatever a trace draws outside
    // the plot. The time labels follow them because they stand on the bottom strip.
    o.box(rectLTRB(0, 190, 380, 220), colour::darkGrey);
    o.box(rectLTRB(0, 0, 5, 220), colour::darkGrey);
    o.box(rectLTRB(365, 0, 370, 220), colour::darkGrey);
    o.box(rectLTRB(0, 0, 380, 3), colour::darkGrey);
    const screen::FontSpec timeFont = screen::tahoma(14, 600);
    if (!g.window.empty()) {
        // The factor is the number of records per plotted column. With factor 2 the centre label
        // comes from record 360 and the right one from record 719.
        const size_t f = static_cast<size_t>(g.factor);
        const logs::LogRecord& first = g.window.front();
        const logs::LogRecord& centre = g.window[std::min(g.window.size() - 1, 180 * f)];
        const logs::LogRecord& last = g.window[360 * f - 1];
        o.text(graphTimeText(first.hour(), first.minute()), 0, rectLTRB(3, 195, 100, 215), timeFont, colour::black,
               Align::left);
        o.text(graphCentreText(centre.hour(), centre.minute(), centre.month(), centre.day()), 0,
               rectLTRB(135, 195, 235, 215), timeFont, colour::black, Align::centre);
        o.text(graphTimeText(last.hour(), last.minute()), 0, rectLTRB(300, 195, 367, 215), timeFont, colour::black,
               Align::right);
    }
    // At the oldest hour available the label says so instead of counting back. String number 460
    // is passed along only with the text that contains string 460.
    const QString historyText = history == g.hoursAvailable
                                    ? QStringLiteral("[END]")
                                    : QStringLiteral("[-%1 %2]").arg(history).arg(screen::T(460));
    o.text(historyText, history == g.hoursAvailable ? 0 : 460, rectLTRB(55, 195, 120, 215), timeFont,
           colour::pineGreen, Align::right);
    return layers;
}

int& graphHistory()
{
    // Zero is the newest data and larger values lie further back in hours.
    static int h = 0;
    return h;
}

DrawGraphWindow::DrawGraphWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DRAW_GRAPH_WINDOW"));
    setWindowTitle(QStringLiteral(" DRYER VARIABLES ARE SAMPLED ONCE EACH MINUTE"));
    // Tells Qt not to clear the background first, so the black fill of the under list has to cover
    // the widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(5, 5, 380, 220);
}

GraphLayers DrawGraphWindow::layersNow()
{
    const logs::GraphData g = logs::loadGraphWindow(graphHistory(), graphHorizontalScale());
    // The log may hold less than the position asks for, after a clear or a scale change for
    // instance. Writing the limit back keeps the label and later steps in line with it.
    if (graphHistory() > g.maxHistory)
        graphHistory() = g.maxHistory;
    return graphView(g, graphTraces(), graphHistory());
}

void DrawGraphWindow::paintEvent(QPaintEvent*)
{
    const GraphLayers layers = layersNow();
    QPainter p(this);
    screen::paint(p, layers.under, rect());
    screen::paint(p, layers.over, rect());
}

GraphWindow::GraphWindow(QWidget* parent) : QWidget(parent)
{
    // Registered here so that repaintGraph and graphWindow can find the window.
    theGraph() = this;
    for (const TraceButtonDef& def : kTraceButtons) {
        auto* b = new screen::PictureButton(def.id, def.face, this);
        b->setAccessibleName(QLatin1String(def.windowName));
        b->setGeometry(QRect(def.at, QSize(110, 33)));
        const logs::Trace trace = def.trace;
        connect(b, &QAbstractButton::clicked, this, [this, trace] { toggleTrace(trace); });
    }
    bar_ = new QScrollBar(Qt::Horizontal, this);
    bar_->setObjectName(screen::controlName(kGraphScrollBarId));
    bar_->setGeometry(5, 225, 380, 25);
    bar_->setPageStep(1);
    bar_->setSingleStep(1);
    connect(bar_, &QAbstractSlider::actionTriggered, this, [this](int action) {
        // Qt emits this signal before it turns the slider position into the value, so the position
        // set after the switch is the one that counts.
        switch (action) {
        case QAbstractSlider::SliderSingleStepSub:
        case QAbstractSlider::SliderPageStepSub:
            stepHistory(true);
            break;
        case QAbstractSlider::SliderSingleStepAdd:
        case QAbstractSlider::SliderPageStepAdd:
            stepHistory(false);
            break;
        default:
            break;
        }
        // The position always shows h; dragging the thumb does not move it.
        bar_->setSliderPosition(std::max(0, logs::graphHoursAvailable() - graphHistory()));
    });
    setup_ = new QPushButton(this);
    setup_->setObjectName(screen::controlName(kGraphSetupButtonId));
    setup_->setGeometry(195, 340, 185, 25);
    setup_->setFont(screen::fontFor(screen::tahoma(13, 400)));
    setup_->setText(screen::textOr(453, "GRAPH SETUP"));
    connect(setup_, &QPushButton::clicked, this, [this] { openGraphSetupDialog(this); });
    drawing_ = new DrawGraphWindow(this);
    syncScrollBar();
}

void GraphWindow::syncScrollBar()
{
    const int hours = logs::graphHoursAvailable();
    syncing_ = true;
    bar_->setRange(0, hours);
    // The bar runs opposite to the history position: with 10 hours and position 3 it stands at 7,
    // and the newest data is at the right end. The range is set first because setValue clamps to
    // it.
    bar_->setValue(std::max(0, hours - graphHistory()));
    syncing_ = false;
}

void GraphWindow::toggleTrace(logs::Trace trace)
{
    // Flips the single bit of this trace; graphView tests the same bit. The result is stored at
    // once, so there is no separate accept step.
    graphTraces() = static_cast<uint8_t>(graphTraces() ^ (1u << trace));
    savePreference(kGraphTracesValue, graphTraces());
    for (const TraceButtonDef& def : kTraceButtons)
        if (def.trace == trace)
            if (auto* b = findChild<QWidget*>(screen::controlName(def.id)))
                b->update();
    drawing_->update();
}

void GraphWindow::stepHistory(bool back)
{
    // Loaded only for maxHistory, the limit of a step back. A step forward stops at 0.
    const logs::GraphData g = logs::loadGraphWindow(graphHistory(), graphHorizontalScale());
    int& h = graphHistory();
    h = back ? std::min(h + 1, g.maxHistory) : std::max(h - 1, 0);
    syncScrollBar();
    update();
    drawing_->update();
}

void GraphWindow::paintEvent(QPaintEvent*)
{
    const QString text = screen::T(453);
    // The caption is looked up at each paint so that it follows a change of language. An empty
    // string keeps the text already shown.
    if (!text.isEmpty() && setup_->text() != text)
        setup_->setText(text);
    QPainter p(this);
    p.fillRect(rect(), colour::silver);
}

// Does nothing while no graph window exists, so callers need not check first.
void repaintGraph()
{
    if (GraphWindow* g = theGraph()) {
        g->syncScrollBar();
        g->update();
        g->drawing()->update();
    }
}

GraphWindow* graphWindow()
{
    return theGraph();
}

} // namespace logscreens
