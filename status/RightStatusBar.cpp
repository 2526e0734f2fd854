#include "RightStatusBar.h"

#include "StatusScreens.h"

#include <QPainter>
#include <QPaintEvent>

namespace status {

void paintStatusBar(QPainter& p, const StatusBarView& view)
{
    screen::paint(p, view.drawing, QRect(0, 0, RightStatusBar::kWidth, RightStatusBar::kHeight));
}

RightStatusBar::RightStatusBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("DRYER_RIGHT_STATUS_BAR_WINDOW"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(240, 0, kWidth, kHeight);
}

void RightStatusBar::renderInto(QImage& image) const
{
    if (image.size() != QSize(kWidth, kHeight))
        image = QImage(kWidth, kHeight, QImage::Format_RGB32);
    QPainter p(&image);
    paintStatusBar(p, statusBarView(dryer::dryerState(), dryer::decoderState().siUnits.load(std::memory_order_relaxed) != 0,
                                    blinkPhase()));
}

QImage RightStatusBar::render() const
{
    QImage image;
    renderInto(image);
    return image;
}

void RightStatusBar::paintEvent(QPaintEvent* event)
{
    renderInto(buffer_);
    QPainter p(this);
    p.drawImage(event->rect(), buffer_, event->rect());
}

} // namespace status
