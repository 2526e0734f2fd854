/*
 * Shows the dryer's status bar, built from the current dryer state, the unit setting and a blink
 * phase. Refreshing and painting go through the same kept drawing, while render builds a fresh
 * list and returns it as an image.
 */
#include "status/RightStatusBar.h"

#include "status/StatusScreens.h"

#include <QPainter>
#include <QPaintEvent>

namespace status {

void paintStatusBar(QPainter& p, const StatusBarView& view)
{
    screen::paint(p, view.drawing, QRect(0, 0, RightStatusBar::kWidth, RightStatusBar::kHeight));
}

RightStatusBar::RightStatusBar(QWidget* parent) : DrawnWindow(parent, false)
{
    setObjectName(QStringLiteral("DRYER_RIGHT_STATUS_BAR_WINDOW"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(240, 0, kWidth, kHeight);
}

namespace {

screen::DrawList statusBarNow(bool blink)
{
    return statusBarView(dryer::dryerState(), dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0, blink)
        .drawing;
}

} // namespace

const screen::DrawList& RightStatusBar::drawing()
{
    // The phase is read once and used both as key and as input, so a list cannot be kept under the
    // phase it was not built for.
    const bool blink = blinkPhase();
    return view_.get(blink, [blink] { return statusBarNow(blink); });
}

QImage RightStatusBar::render() const
{
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    screen::paint(p, statusBarNow(blinkPhase()), image.rect());
    return image;
}

void RightStatusBar::refreshChanged() { updateChanges(drawing()); }

void RightStatusBar::paintEvent(QPaintEvent* event) { paintDrawing(event, drawing()); }

} // namespace status
