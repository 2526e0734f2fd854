#include "QsFace.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace shell {

QImage quickStatusFace()
{
    QImage img(44, 40, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // A raised key in the auto-start green, with a white bevel on top and left.
    QLinearGradient g(0, 0, 0, 40);
    g.setColorAt(0, QColor(0x20, 0xA0, 0x40));
    g.setColorAt(1, QColor(0x08, 0x60, 0x20));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 42, 38), 4, 4);
    p.setPen(QPen(QColor(255, 255, 255, 160), 1));
    p.drawLine(QPointF(4, 2.5), QPointF(40, 2.5));
    p.drawLine(QPointF(2.5, 4), QPointF(2.5, 36));
    p.setPen(QPen(QColor(0, 0, 0, 140), 1));
    p.drawLine(QPointF(4, 38.5), QPointF(40, 38.5));
    p.drawLine(QPointF(41.5, 4), QPointF(41.5, 36));
    // A small clock face: the automatic start runs on its own timeline.
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(22, 11), 6, 6);
    p.drawLine(QPointF(22, 11), QPointF(22, 7));
    p.drawLine(QPointF(22, 11), QPointF(25, 12.5));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(16);
    font.setWeight(QFont::Black);
    p.setFont(font);
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawText(QRect(0, 17, 44, 21), Qt::AlignCenter, QStringLiteral("QS"));
    return img;
}

} // namespace shell
