/*
 * Paints a caption strip in the caller's coordinates, gradient first and white title second,
 * because the fill would cover text drawn before it.
 */
#include "CaptionBar.h"

#include "Fonts.h"

#include <QLinearGradient>
#include <QPainter>

namespace status {

void drawCaptionBar(QPainter& p, int width, const QString& title)
{
    QLinearGradient g(0, 0, width, 0);
    g.setColorAt(0, QColor(0x0A, 0x24, 0x6A));
    g.setColorAt(1, QColor(0x3A, 0x6E, 0xA5));
    p.fillRect(0, 0, width, kCaptionHeight, g);
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.setFont(pictures::tahomaFont(15, 700));
    // The title keeps 2 pixels free at both ends.
    p.drawText(QRect(2, 0, width - 4, kCaptionHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title);
}

} // namespace status
