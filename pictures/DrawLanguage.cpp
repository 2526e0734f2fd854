// Pictures of the setup dialogs and menus: the language button of the extended setup
// menu (a globe with its meridians on a raised face, readable whatever language the
// panel is set to) and the radio marks of the dialogs that draw their choices.
#include "pictures/Drawing.h"

#include <QPainterPath>

#include <cmath>

namespace pictures::draw {

void languageButton(QPainter& p, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    raisedFace(p, size);

    const QPointF c(w / 2, h / 2);
    const double r = w * 0.36;
    QRadialGradient sea(c - QPointF(r / 3, r / 3), r * 1.6);
    sea.setColorAt(0, QColor(0x6C, 0xB4, 0xF0));
    sea.setColorAt(1, QColor(0x14, 0x50, 0xA0));
    p.setBrush(sea);
    p.setPen(QPen(QColor(0x0A, 0x2A, 0x60), 1.5));
    p.drawEllipse(c, r, r);

    // Meridians and parallels.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0xE8, 0xF2, 0xFF), 1.1));
    p.drawEllipse(c, r * 0.45, r);
    p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
    p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
    for (double f : {-0.55, 0.55}) {
        const double y = c.y() + f * r;
        const double half = r * std::sqrt(1.0 - f * f);
        p.drawLine(QPointF(c.x() - half, y), QPointF(c.x() + half, y));
    }
}

void radioMark(QPainter& p, QSize size, bool on, bool enabled)
{
    p.fillRect(QRect(QPoint(0, 0), size), QColor(0xC0, 0xC0, 0xC0));
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF ring(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(enabled ? QColor(0xFF, 0xFF, 0xFF) : QColor(0xD8, 0xD8, 0xD8));
    p.drawEllipse(ring);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(enabled ? QColor(0x10, 0x10, 0x10) : QColor(0x80, 0x80, 0x80));
        p.drawEllipse(ring.center(), size.width() * 0.22, size.height() * 0.22);
    }
}

} // namespace pictures::draw
