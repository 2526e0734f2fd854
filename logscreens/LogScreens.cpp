#include "logscreens/LogScreens.h"

#include "logscreens/GraphScreen.h"
#include "logscreens/LogDialogs.h"
#include "logscreens/LogPreferences.h"
#include "logscreens/StatusChart.h"

#include "screen/Dialogs.h"
#include "screen/MessageBox.h"

#include "link/DryerState.h"
#include "logs/LogFiles.h"
#include "logs/LogSteps.h"

#include "platform/Clock.h"

#include <QApplication>

namespace logscreens {

namespace {

// The panel second of the last tick's logging steps (accelerated clocks only).
int64_t& lastLoggedSecond()
{
    static int64_t s = 0;
    return s;
}

bool& fullQuestionDue()
{
    static bool due = false;
    return due;
}

// Catching up more than an hour in one tick would stall the screen: the rest is skipped.
constexpr int64_t kMostSecondsPerTick = 3600;

void afterLongTerm(const logs::LongTermStep& step)
{
    if (step.fillKnown)
        if (QDialog* d = dataLoggerDialog())
            d->update();
    // Asked from the event loop, not inside the tick: the question and the dialog it
    // opens wait for the operator, and a tick that waits with them holds back every
    // later tick, and with it the logs.
    if (step.askFullQuestion && !fullQuestionDue()) {
        fullQuestionDue() = true;
        QMetaObject::invokeMethod(qApp, &askDueLogQuestion, Qt::QueuedConnection);
    }
}

void afterShortTerm(const logs::ShortTermStep& step)
{
    if (step.shortTermWritten)
        if (StatusChartWindow* chart = statusChart())
            chart->update();
    if (step.graphWritten)
        if (GraphWindow* g = graphWindow()) {
            // A new hour of log widens the history scroll bar.
            g->syncScrollBar();
            g->drawing()->update();
        }
}

// The whole logging part of one second of panel time, for the seconds an accelerated
// clock skipped between two ticks.
void catchUp(int64_t panelNow)
{
    int64_t& last = lastLoggedSecond();
    if (last == 0 || panelNow - last <= 1 || panelNow < last) {
        last = panelNow;
        return;
    }
    const int64_t from = std::max(last + 1, panelNow - kMostSecondsPerTick);
    const auto& s = dryer::dryerState();
    for (int64_t t = from; t < panelNow; ++t) {
        const platform::LocalTime at = logs::localFromSeconds(t);
        afterLongTerm(logs::longTermLogStep(s, at));
        logs::updateLoggingActive(s);
        if (logs::loggingActive())
            afterShortTerm(logs::shortTermAndGraphLogStep(s, at, dataLogSampleTime()));
        logs::chartScrolledSecond();
    }
    last = panelNow;
}

} // namespace

QWidget* createStatusChart(QWidget* parent)
{
    return new StatusChartWindow(parent);
}

QWidget* createGraphWindow(QWidget* parent)
{
    return new GraphWindow(parent);
}

void longTermSecond()
{
    const platform::LocalTime now = platform::localTime();
    if (platform::clockRate() > 1.0)
        catchUp(logs::secondsFromLocal(now));
    afterLongTerm(logs::longTermLogStep(dryer::dryerState(), now));
}

void shortTermAndGraphSecond()
{
    afterShortTerm(logs::shortTermAndGraphLogStep(dryer::dryerState(), platform::localTime(), dataLogSampleTime()));
}

void chartScrolledSecond()
{
    logs::chartScrolledSecond();
}

void askDueLogQuestion()
{
    if (!fullQuestionDue())
        return;
    fullQuestionDue() = false;
    QWidget* owner = statusChart() ? statusChart()->window() : nullptr;
    if (screen::messageBox(owner, QLatin1String(msg::closeToFull), QLatin1String(msg::closeToFullCaption),
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning) == QMessageBox::Yes)
        screen::openDialog(dialogId::dataLogger, owner);
}

} // namespace logscreens
