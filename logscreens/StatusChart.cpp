/*
 * Draws the newest short-term log records as a table of eight rows under fixed headings, with a
 * button for the sample time and a scroll bar for going back. A paint or a refresh gathers its
 * data in input(), which lists the log files once, adjusts the scroll bar and reads the rows at
 * its position; chartView() then turns that into a draw list without touching a widget. The scroll
 * state is shared through chartScrolled in logState(): zero keeps the bar at the newest records,
 * anything else leaves it where the operator put it.
 */
#include "logscreens/StatusChart.h"

#include "screen/Dialogs.h"
#include "screen/Helpers.h"
#include "logscreens/LogDialogs.h"
#include "logscreens/LogPreferences.h"
#include "screen/Palette.h"
#include "platform/WindowMetrics.h"

#include "link/DryerState.h"
#include "logs/LogSteps.h"
#include "logs/ShortTermLog.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace logscreens {

namespace {

using screen::Align;
using screen::rectLTRB;
using screen::T;
namespace colour = screen::colour;

// A QPointer turns null when the window is destroyed, so statusChart() returns null rather than a
// dangling pointer and callers can test it.
QPointer<StatusChartWindow>& theChart()
{
    static QPointer<StatusChartWindow> chart;
    return chart;
}

// The row count and the scroll page must stay equal, and the bare 9 in syncScrollBar() is one more
// than both.
constexpr int kRows = 8;
constexpr int kPage = 8;

// The panel's system font is narrow; Tahoma at its height would not fit a time and a
// date into the 100-pixel time column, so the chart takes it a little smaller.
const screen::FontSpec kChartFont = screen::tahoma(14, 700);

struct Column {
    int left, right;
    QColor colour;
};
// The order matches the texts of chartRowTexts(), which chartView() pairs with these columns by
// index.
const Column kColumns[] = {
    {0, 100, colour::green},  {100, 150, colour::yellow}, {150, 200, colour::magenta},
    {200, 250, colour::green}, {250, 300, colour::cyan},  {300, 350, colour::red},
};

} // namespace

QString chartTimeText(const logs::LogRecord& r)
{
    const int h = r.hour();
    // Hour 0 gives 12 with AM, 12 gives 12 with PM and 13 gives 1 with PM.
    const int h12 = h % 12 == 0 ? 12 : h % 12;
    return QStringLiteral("%1:%2%3 %4/%5")
        .arg(h12, 2, 10, QLatin1Char(' '))
        .arg(r.minute(), 2, 10, QLatin1Char('0'))
        .arg(h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"))
        .arg(r.month())
        .arg(r.day());
}

QStringList chartRowTexts(const logs::LogRecord& r, bool siUnits)
{
    // The two bytes are taken as signed, so FFF6 reads as -10 and not as 65526.
    const auto s16 = [&r](size_t at) { return static_cast<int>(static_cast<int16_t>(r.be16(at))); };
    return {
        chartTimeText(r),
        screen::temperatureText(s16(0), siUnits),
        screen::tenthsPercent(r.moistureIn()),
        screen::tenthsPercent(r.moistureOut()),
        screen::temperatureText(s16(6) / 10, siUnits),
        QString::number(s16(10)) + QStringLiteral(" %"),
    };
}

QString sampleTimeButtonText(int minutes)
{
    return QStringLiteral("%1 %2 %3").arg(T(286)).arg(minutes).arg(T(342));
}

// Counts how many of the newest records to pass over. With 20 records the bar ends at 13, which
// gives 20 - 8 - 13 + 1 = 0, the newest rows; position 10 gives 3.
int chartSkip(bool barShown, int recordCount, int position)
{
    if (!barShown)
        return 0;
    // maximum - page - position + 1, with the range 0 to n and a page of 8.
    const int skip = recordCount - kPage - position + 1;
    // A position past the end, 14 with 20 records, would give -1, so it counts as the newest rows.
    return skip < 0 ? 0 : skip;
}

screen::DrawList chartView(const ChartInput& in)
{
    screen::DrawList d;
    d.fill = colour::black;
    const auto head = [&d](int n, int l, int t, int r, int b, const QColor& c) {
        d.text(T(n), n, rectLTRB(l, t, r, b), kChartFont, c, Align::centre);
    };
    head(341, 100, 0, 150, 15, colour::yellow);
    head(265, 100, 15, 150, 30, colour::yellow);
    head(267, 150, 0, 200, 15, colour::magenta);
    head(345, 150, 15, 200, 30, colour::magenta);
    head(267, 200, 0, 250, 15, colour::green);
    head(344, 200, 15, 250, 30, colour::green);
    head(265, 250, 0, 300, 15, colour::cyan);
    head(344, 250, 15, 300, 30, colour::cyan);
    head(346, 300, 0, 350, 15, colour::red);
    head(286, 0, 0, 100, 15, colour::green);
    // Wider to the left than 38 pixels: a two-digit sample time needs it.
    d.text(QStringLiteral("%1 %2").arg(in.sampleMinutes).arg(T(342)), 342, rectLTRB(46, 15, 98, 30), kChartFont,
           colour::green, Align::centre);

    const screen::FontSpec logging = screen::tahoma(12, 300);
    if (!in.loggingActive) {
        d.text(T(15), 15, rectLTRB(363, 0, 391, 15), logging, colour::maroon, Align::centre);
    } else {
        d.text(T(14), 14, rectLTRB(363, 0, 391, 15), logging, colour::blue, Align::centre);
        if (in.logFillPercent < 100)
            d.text(QStringLiteral("%1%").arg(in.logFillPercent), 0, rectLTRB(363, 15, 391, 30), logging, colour::blue,
                   Align::centre);
        else
            d.text(T(243), 243, rectLTRB(363, 15, 391, 30), logging, colour::blue, Align::centre);
    }

    for (size_t row = 0; row < in.rows.size() && row < kRows; ++row) {
        const QStringList cells = chartRowTexts(in.rows[row], in.siUnits);
        const int top = 40 + 16 * static_cast<int>(row);
        for (int c = 0; c < 6; ++c)
            d.text(cells[c], 0, rectLTRB(kColumns[c].left, top, kColumns[c].right, top + 15), kChartFont,
                   kColumns[c].colour, Align::centre);
    }

    for (int x : {100, 150, 200, 250, 300})
        d.line(QPoint(x, 0), QPoint(x, 205), 1, colour::dividerGrey);
    for (int y : {33, 35})
        d.line(QPoint(0, y), QPoint(400, y), 1, colour::dividerGrey);
    d.line(QPoint(361, 0), QPoint(361, 33), 1, colour::dividerGrey);
    return d;
}

void MultiLineButton::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws only the button's frame; the text follows below with word wrap, and leaving
    // it in the option would print it twice.
    option.text.clear();
    p.drawControl(QStyle::CE_PushButton, option);
    p.setFont(font());
    p.setPen(palette().color(QPalette::ButtonText));
    p.drawText(rect().adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap, text());
}

StatusChartWindow::StatusChartWindow(QWidget* parent) : DrawnWindow(parent, true)
{
    theChart() = this;
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPoint client(0, platform::kCaptionBarHeight);
    button_ = new MultiLineButton(this);
    button_->setObjectName(screen::controlName(kSampleTimeButtonId));
    button_->setGeometry(QRect(QPoint(1, 1) + client, QSize(98, 31)));
    button_->setFont(screen::fontFor(screen::tahoma(13, 400)));
    connect(button_, &QPushButton::clicked, this, [this] { openSampleTimeDialog(this); });
    bar_ = new QScrollBar(Qt::Vertical, this);
    bar_->setObjectName(screen::controlName(kChartScrollBarId));
    bar_->setGeometry(QRect(QPoint(361, 37) + client, QSize(30, 135)));
    bar_->setPageStep(kPage);
    bar_->setSingleStep(1);
    // setRange() and setValue() can emit this signal too; the flag keeps those from counting as
    // the operator's scrolling.
    connect(bar_, &QScrollBar::valueChanged, this, [this] {
        if (!syncing_)
            scrolled();
    });
    renewButtonText();
    syncScrollBar(logs::shortTermRecordCount());
}

StatusChartWindow* statusChart()
{
    return theChart();
}

void StatusChartWindow::renewButtonText()
{
    button_->setText(sampleTimeButtonText(dataLogSampleTime()));
}

// Up to eight records fit without a bar. Beyond that the range ends at n - 7, so 20 records give 0
// to 13, and the bar is moved to the newest records only while chartScrolled is zero.
void StatusChartWindow::syncScrollBar(int n)
{
    syncing_ = true;
    if (n < 9) {
        bar_->hide();
    } else {
        // The range 0 to n with a page of 8 leaves the top position n - 7.
        bar_->setRange(0, n - (kPage - 1));
        if (logs::logState().chartScrolled == 0)
            bar_->setValue(n - (kPage - 1));
        bar_->show();
    }
    syncing_ = false;
}

void StatusChartWindow::scrolled()
{
    const int n = logs::shortTermRecordCount();
    // Records may have been added since the last sync, so the range is renewed before the position
    // is compared with its end. The guard stops a value clamped by setRange() from calling this
    // method again.
    syncing_ = true;
    bar_->setRange(0, std::max(0, n - (kPage - 1)));
    syncing_ = false;
    logs::logState().chartScrolled = bar_->value() == n - (kPage - 1) ? 0 : 15;
    update();
}

ChartInput StatusChartWindow::input()
{
    // One listing of the log folder serves the count and the read.
    const std::vector<logs::LogFile> files = logs::shortTermFiles();
    const int n = logs::shortTermRecordCount(files);
    // Must come before the bar's value and hidden state are read below, since both decide which
    // records are skipped.
    syncScrollBar(n);
    ChartInput in;
    in.sampleMinutes = dataLogSampleTime();
    in.loggingActive = logs::loggingActive();
    in.logFillPercent = logs::logFillPercent();
    in.siUnits = dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0;
    std::vector<logs::LogRecord> rows(kRows);
    // isHidden() reflects the hide() and show() of the sync even while the chart itself is not on
    // screen, where isVisible() would be false.
    const int got = logs::readShortTermRecords(files, kRows, rows.data(), chartSkip(!bar_->isHidden(), n, bar_->value()));
    // With any other result the rows stay empty and the chart shows its headings without data.
    if (got >= 1 && got <= kRows)
        in.rows.assign(rows.begin(), rows.begin() + got);
    return in;
}

QString StatusChartWindow::caption()
{
    const QString title = T(340);
    if (!title.isEmpty())
        setWindowTitle(title);
    return windowTitle();
}

void StatusChartWindow::refreshChanged()
{
    renewButtonText();
    updateChanges(chartView(input()), caption());
}

void StatusChartWindow::paintEvent(QPaintEvent* event)
{
    renewButtonText();
    const QString title = caption();
    paintDrawing(event, chartView(input()), title);
}

} // namespace logscreens
