#pragma once
// The status chart (AVERAGE_VALUES_WINDOW): the newest samples of the short-term log,
// eight rows at a time, with its sample-time button and the logging field.
#include "screen/Draw.h"
#include "screen/DrawnWindow.h"
#include "logs/LogRecord.h"

#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QWidget>

#include <vector>

namespace logscreens {

constexpr int kSampleTimeButtonId = 0x9024;
constexpr int kChartScrollBarId = 0x901D;

// "%2d:%0.2d%s %d/%d" of a record's time: " 1:30PM 7/3".
QString chartTimeText(const logs::LogRecord& r);
// The texts of one row, left to right.
QStringList chartRowTexts(const logs::LogRecord& r, bool siUnits);
// "%s %d %s" with strings 286 and 342.
QString sampleTimeButtonText(int minutes);
// The short-term log's records that the chart's scroll position shows.
int chartSkip(bool barShown, int recordCount, int position);

struct ChartInput {
    std::vector<logs::LogRecord> rows; // oldest first; empty: no data
    int sampleMinutes = 10;
    bool loggingActive = false;
    int logFillPercent = 0;
    bool siUnits = false;
};
// Everything the chart draws, in client coordinates.
screen::DrawList chartView(const ChartInput& in);

// The button with the wrapped text of a multi-line push button.
class MultiLineButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void paintEvent(QPaintEvent*) override;
};

class StatusChartWindow : public screen::DrawnWindow {
    Q_OBJECT
public:
    explicit StatusChartWindow(QWidget* parent);

    // Repaints what differs from the last paint: the second's tick asks, and mostly
    // nothing has changed since.
    Q_INVOKABLE void refreshChanged();

    QPushButton* sampleTimeButton() const { return button_; }
    QScrollBar* scrollBar() const { return bar_; }
    // Renews the button's text from the sample time.
    void renewButtonText();
    // What the next paint draws (scroll bar brought up to date first).
    ChartInput input();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void syncScrollBar(int count);
    void scrolled();
    QString caption();

    MultiLineButton* button_;
    QScrollBar* bar_;
    bool syncing_ = false;
};

// The chart while it exists (the sample-time dialog renews its button).
StatusChartWindow* statusChart();

} // namespace logscreens
