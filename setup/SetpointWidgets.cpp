// The captioned panels of the setpoint screens, and the factories
// through which the main window creates the screens.
#include "setup/SetpointScreens.h"

#include "text/ButtonFaces.h"
#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "screen/ScreenHub.h"
#include "text/Text.h"
#include "platform/WindowMetrics.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTimer>

namespace setup {

namespace {
// The panel's sunken edge takes two pixels on each side: an outer line in grey or white, and an
// inner one that is black at the top and left.
constexpr int kClientEdge = 2;
}

CaptionedPanel::CaptionedPanel(const char* className, const char* caption, int titleString, const QRect& rect,
                               QWidget* parent)
    : QWidget(parent), caption_(QString::fromLatin1(caption)), titleString_(titleString)
{
    setObjectName(QString::fromLatin1(className));
    // Holds the same height as clientOrigin().y(), so the two have to change together.
    setProperty("clientTop", platform::kCaptionBarHeight + kClientEdge);
    // Qt no longer clears the background, so paintEvent has to cover the whole panel itself: the
    // caption bar at the top and the silver fill below it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(rect);
}

// Drawings and child buttons give their positions relative to this point; TempSelectWindow shifts
// its button rectangles by it.
QPoint CaptionedPanel::clientOrigin() { return QPoint(kClientEdge, platform::kCaptionBarHeight + kClientEdge); }

void CaptionedPanel::paintEvent(QPaintEvent*)
{
    // The title is looked up again on each paint rather than stored, so the caption follows a
    // change of the program's texts at the next repaint.
    const QString title = screen::textOr(titleString_, caption_.toLatin1().constData());
    setWindowTitle(title);
    QPainter p(this);
    screen::paintCaptionBar(p, width(), title);
    // Sunken client edge.
    const QRect edge(0, platform::kCaptionBarHeight, width(), height() - platform::kCaptionBarHeight);
    // The fill must come before the lines, which are drawn on top of it.
    p.fillRect(edge, screen::colour::silver);
    p.setPen(screen::colour::shadowGrey);
    p.drawLine(edge.topLeft(), edge.topRight());
    p.drawLine(edge.topLeft(), edge.bottomLeft());
    // White comes after grey, so the shared corner pixels at the bottom left and top right end up
    // white.
    p.setPen(screen::colour::white);
    p.drawLine(edge.bottomLeft(), edge.bottomRight());
    p.drawLine(edge.topRight(), edge.bottomRight());
    p.setPen(screen::colour::black);
    p.drawLine(edge.topLeft() + QPoint(1, 1), edge.topRight() + QPoint(-1, 1));
    p.drawLine(edge.topLeft() + QPoint(1, 1), edge.bottomLeft() + QPoint(1, -1));
    // The edge is taken off on both sides: a panel 630 wide has a client area 626 wide. The top
    // offset already contains the upper edge, so only the lower one is still subtracted.
    const QRect client(clientOrigin(), QSize(width() - 2 * kClientEdge, height() - clientOrigin().y() - kClientEdge));
    // Keeps a drawing that is too large from painting over the edge and the caption bar.
    p.setClipRect(client);
    // The callback is optional, and a panel without one stays plain silver. It runs inside the
    // paint, so it must return the drawing for the current values.
    if (drawing)
        screen::paint(p, drawing(), client);
}

// One flag for the whole program, false at the start. It is returned by reference so that callers
// can set it: SetupMenu sets it when the auto-start configuration begins, and
// TempSelectWindow::exit() reads it to choose where to go back to.
bool& autoStartConfigActive()
{
    static bool active = false;
    return active;
}

TimerSelectWindow* createTimerSelectWindow(QWidget* mainWindow)
{
    auto* w = new TimerSelectWindow(mainWindow);
    w->setGeometry(0, 0, 640, 475);
    // An explicit hide is needed because Qt shows the other children along with their parent.
    w->hide();
    return w;
}

TempSelectWindow* createTempSelectWindow(QWidget* mainWindow)
{
    auto* w = new TempSelectWindow(mainWindow);
    w->setGeometry(0, 0, 640, 475);
    w->hide();
    return w;
}

screens::PlenumView* createPlenumView(QWidget* mainWindow) { return screens::createPlenumView(mainWindow); }

screens::BatchWindow* createBatchWindow(QWidget* mainWindow)
{
    // The batch screen gets its timer editor as a callback, set before the window is created. The
    // dryer state is read when the callback runs, so the request holds the values of that moment.
    screens::setBatchTimerEditor([](QWidget* parent, const screens::BatchTimer& timer) {
        // Only the maximum and the default minutes come from the batch timer; the other four
        // limits are zero.
        const TimerLimits limits{timer.maxMinutes, 0, timer.defaultMinutes, 0, 0, 0};
        openTimerEditor(parent, timerRequestFor(dryer::dryerState(), timer.setpoint, timer.setpointItem, limits));
    });
    return screens::createBatchWindow(mainWindow);
}

void editGrainSetpointFromMoistureButton(QWidget* tempScreen, int offset, dryer::Item item)
{
    // The range 50 to 160 and the default 105 apply to whichever setpoint the caller passes.
    openTemperatureEditor(tempScreen, temperatureRequestFor(dryer::dryerState(), offset, item, 50, 160, 105));
}

void editGrainSetpointFromMoistureButton(QWidget* tempScreen)
{
    editGrainSetpointFromMoistureButton(tempScreen, dryer::off::grainTempSetpoint, dryer::itemGrainTempSetpoint);
}

void editThirdThenSecondGrainSetpoint(QWidget* tempScreen)
{
    // The request for setpoint 2 is built only after the call for setpoint 3 has returned, so it
    // is made from the dryer state at that time.
    editGrainSetpointFromMoistureButton(tempScreen, dryer::off::grainTempSetpoint3, dryer::itemGrainTempSetpoint3);
    editGrainSetpointFromMoistureButton(tempScreen, dryer::off::grainTempSetpoint2, dryer::itemGrainTempSetpoint2);
}

} // namespace setup
