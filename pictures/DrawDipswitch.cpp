// The picture of the DEFAULTS dipswitch dialog: the switch block on the back of the
// Control Switch Input/Output Board, every slider to the left (off), the RESET DEFAULTS
// slider marked, and the red light beside it dark.
#include "pictures/Drawing.h"
#include "pictures/Fonts.h"

#include <QPainterPath>

namespace pictures::draw {

void defaultsDipswitch(QPainter& p, QSize size)
{
    const QColor board(0x1F, 0x5E, 0x36);
    const QColor boardTrace(0x2C, 0x7A, 0x48);
    const QColor body(0xB4, 0x1E, 0x22);
    const QColor bodyEdge(0x6E, 0x10, 0x14);
    const QColor slot(0x30, 0x08, 0x0A);
    const QColor knob(0xF2, 0xF2, 0xEE);
    const QColor print(0xF4, 0xF4, 0xF0);
    const QColor mark(0xFF, 0xE0, 0x40);

    p.fillRect(QRect(QPoint(0, 0), size), board);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A few copper traces and the switch's solder pads.
    p.setPen(QPen(boardTrace, 2));
    for (int i = 0; i < 4; ++i) {
        const double y = 25 + i * 16;
        p.drawLine(QPointF(0, y), QPointF(12, y));
    }
    p.drawLine(QPointF(150, 21), QPointF(190, 21));
    p.drawLine(QPointF(190, 21), QPointF(196, 27));

    // The switch block.
    p.setPen(QPen(bodyEdge, 1.5));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(12.5, 12.5, 122, 74), 3, 3);
    for (int i = 0; i < 4; ++i) {
        const QRectF groove(24, 20 + i * 16, 100, 10);
        p.setPen(Qt::NoPen);
        p.setBrush(slot);
        p.drawRect(groove);
        // Each slider is to the left: off.
        p.setPen(QPen(QColor(0x90, 0x90, 0x8C), 1));
        p.setBrush(knob);
        p.drawRect(QRectF(groove.left() + 1, groove.top() + 1, 34, groove.height() - 2));
        p.setPen(print);
        p.setFont(tahomaFont(9, 700));
        p.drawText(QRectF(14, groove.top() - 1, 10, 12), Qt::AlignCenter, QString::number(i + 1));
    }
    p.setPen(print);
    p.setFont(tahomaFont(10, 700));
    p.drawText(QRectF(12, 0, 40, 12), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("OFF"));
    p.drawText(QRectF(95, 0, 40, 12), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("ON"));
    p.drawText(QRectF(12, 86, 123, 10), Qt::AlignCenter, QStringLiteral("SW1"));

    // The RESET DEFAULTS slider, ringed, with its label and an arrow to the left.
    const QRectF reset(24, 20 + 3 * 16, 100, 10);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(mark, 2));
    p.drawRoundedRect(reset.adjusted(-3, -3, 3, 3), 2, 2);
    p.drawLine(QPointF(reset.right() + 4, reset.center().y()), QPointF(148, reset.center().y()));
    p.setPen(print);
    p.setFont(tahomaFont(11, 700));
    p.drawText(QRectF(150, 56, 88, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("RESET"));
    p.drawText(QRectF(150, 70, 88, 14), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DEFAULTS"));
    QPainterPath arrow;
    arrow.moveTo(64, reset.center().y());
    arrow.lineTo(78, reset.center().y() - 4);
    arrow.lineTo(78, reset.center().y() + 4);
    arrow.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(mark);
    p.drawPath(arrow);
    p.fillRect(QRectF(78, reset.center().y() - 1.5, 30, 3), mark);

    // The red light, dark: off.
    const QPointF lamp(205, 30);
    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.5));
    p.setBrush(QColor(0x5A, 0x12, 0x12));
    p.drawEllipse(lamp, 9, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x8A, 0x3A, 0x3A));
    p.drawEllipse(QPointF(lamp.x() - 3, lamp.y() - 3), 2.5, 2.5);
    p.setPen(print);
    p.setFont(tahomaFont(10, 700));
    p.drawText(QRectF(182, 41, 46, 12), Qt::AlignCenter, QStringLiteral("OFF"));
}

} // namespace pictures::draw
