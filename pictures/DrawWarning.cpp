// Pictures of the warning window (the terminal, a dryer, the warning triangle) and the
// QS button face.
#include "pictures/Drawing.h"
#include "pictures/Fonts.h"

#include <QPainterPath>

namespace pictures::draw {

// Only the outer frame follows the size; bars, text lines and the connector use fixed offsets that
// fit the 75 by 56 entry in the picture table. Another size needs these offsets checked.
void terminalScreen(QPainter& p, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    p.fillRect(QRect(QPoint(0, 0), size), colour::warningGrey);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Panel bezel and its screen showing a dryer and a status bar.
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(QColor(0x2E, 0x32, 0x38));
    // The bezel ends at w - 5.5, which leaves a strip on the right for the connector, drawn later
    // with an overlap of one pixel.
    p.drawRoundedRect(QRectF(1.5, 1.5, w - 7, h - 3), 3, 3);
    const QRectF screen(6, 5, w - 17, h - 14);
    p.setBrush(Qt::black);
    p.drawRect(screen);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::steel);
    p.drawRect(QRectF(screen.left() + 4, screen.top() + 7, 10, screen.height() - 14));
    p.setBrush(QColor(0x23, 0x74, 0xE0));
    p.drawEllipse(QRectF(screen.left() + 5.5, screen.top() + 15, 7, 7));
    p.fillRect(QRectF(screen.left() + 20, screen.top() + 3, screen.width() - 23, 6), QColor(0x00, 0xC0, 0x00));
    // Four short bars stand for lines of text, alternately 14 and 24 pixels wide; the second is
    // yellow and the others green.
    for (int i = 0; i < 4; ++i)
        p.fillRect(QRectF(screen.left() + 20, screen.top() + 13 + i * 6, 14 + (i % 2) * 10, 2.5),
                   i == 1 ? QColor(0xFF, 0xFF, 0x00) : QColor(0x00, 0xFF, 0x00));
    // Buttons under the screen.
    for (int i = 0; i < 5; ++i)
        p.fillRect(QRectF(screen.left() + 1 + i * (screen.width() / 5), screen.bottom() + 2.5, screen.width() / 5 - 2, 2.5),
                   colour::steelLight);
    // Serial connector on the right, where the cable leaves.
    p.setBrush(colour::steelLight);
    p.setPen(QPen(colour::outline, 1));
    p.drawRect(QRectF(w - 6.5, 25.5, 6, 9));
}

// Horizontal positions are fixed and only the height is taken from the size, so a wider picture
// would just gain empty ground on the right. The table asks for 75 by 93.
void dryerSmall(QPainter& p, QSize size)
{
    const double h = size.height();
    p.fillRect(QRect(QPoint(0, 0), size), colour::warningGrey);
    p.setRenderHint(QPainter::Antialiasing, true);
    // A small tower dryer with its control box, where the cable arrives.
    const double L = 24, R = 62;
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(cylinderGradient(L, R, colour::face));
    // The body ends at 14 + (h - 30) = h - 16, the line from which the legs and the hopper start.
    // Change these together.
    p.drawRect(QRectF(L, 14, R - L, h - 30));
    p.setBrush(cylinderGradient(L, R, colour::steel));
    QPainterPath roof;
    roof.moveTo(L - 1, 14);
    roof.lineTo((L + R) / 2 - 5, 4);
    roof.lineTo((L + R) / 2 + 5, 4);
    roof.lineTo(R + 1, 14);
    roof.closeSubpath();
    p.drawPath(roof);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::screen);
    // The strips stay one pixel inside the body so that its outline remains visible.
    p.drawRect(QRectF(L + 1, 15, 6, h - 32));
    p.drawRect(QRectF(R - 7, 15, 6, h - 32));
    p.setBrush(QColor(0x23, 0x74, 0xE0));
    p.drawEllipse(QPointF((L + R) / 2, 52), 8, 8);
    p.setBrush(colour::steelDark);
    p.drawRect(QRectF(L + 3, h - 16, 3, 16));
    p.drawRect(QRectF(R - 6, h - 16, 3, 16));
    QPainterPath hopper;
    hopper.moveTo(L, h - 16);
    hopper.lineTo(R, h - 16);
    hopper.lineTo((L + R) / 2 + 5, h - 8);
    hopper.lineTo((L + R) / 2 - 5, h - 8);
    hopper.closeSubpath();
    // Still filled with the dark steel brush set for the legs, and without an outline.
    p.drawPath(hopper);
    // Control box on the left with the cable socket.
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(QColor(0xE0, 0xC0, 0x30));
    p.drawRect(QRectF(3.5, 38.5, 16, 22));
    p.setBrush(colour::steelLight);
    p.drawRect(QRectF(0.5, 45.5, 5, 9));
    p.setPen(QPen(colour::outline, 1));
    // The line joins the right side of the box to the body at half the height of the box.
    p.drawLine(QPointF(19.5, 49.5), QPointF(L, 49.5));
}

// The triangle follows the size, while the exclamation mark has fixed heights that suit a picture
// 46 pixels high.
void warningTriangle(QPainter& p, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    p.fillRect(QRect(QPoint(0, 0), size), colour::warningGrey);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath t;
    t.moveTo(w / 2, 2);
    t.lineTo(w - 2, h - 2);
    t.lineTo(2, h - 2);
    t.closeSubpath();
    // The pen reaches 1.5 pixels beyond the path, and the 2-pixel inset of the corners leaves room
    // for that. The round join matters: a mitred apex would rise about 3 pixels and be cut off.
    p.setPen(QPen(Qt::black, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xFF, 0xD2, 0x00));
    p.drawPath(t);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    QPainterPath bar;
    // The bar narrows from 7 to 4 pixels and ends at 32; the dot below starts at 34.5, which
    // leaves a gap of 2.5.
    bar.moveTo(w / 2 - 3.5, 15);
    bar.lineTo(w / 2 + 3.5, 15);
    bar.lineTo(w / 2 + 2, 32);
    bar.lineTo(w / 2 - 2, 32);
    bar.closeSubpath();
    p.drawPath(bar);
    p.drawEllipse(QPointF(w / 2, 37.5), 3, 3);
}

// White lines at the top and left and dark ones at the bottom and right make the face look raised.
// Antialiasing stays on afterwards, which qsFace relies on for its clock.
void raisedFace(QPainter& p, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0xF2, 0xF4, 0xF6));
    g.setColorAt(1, QColor(0xB4, 0xBA, 0xC2));
    p.fillRect(QRect(QPoint(0, 0), size), g);
    p.setPen(QPen(Qt::white, 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(w - 1, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, h - 1));
    p.setPen(QPen(QColor(0x40, 0x44, 0x4A), 1));
    p.drawLine(QPointF(w - 0.5, 0.5), QPointF(w - 0.5, h - 0.5));
    p.drawLine(QPointF(0.5, h - 0.5), QPointF(w - 0.5, h - 0.5));
}

void qsFace(QPainter& p, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    // Must come first, since it fills the whole picture and would wipe out the clock and letters.
    raisedFace(p, size);
    // A clock face for the auto-start timing, under the letters.
    p.setPen(QPen(QColor(0x1E, 0x8C, 0x3C), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(w - 9, 9), 5, 5);
    p.drawLine(QPointF(w - 9, 9), QPointF(w - 9, 5.5));
    p.drawLine(QPointF(w - 9, 9), QPointF(w - 6.5, 10));
    p.setFont(tahomaFont(24, 800));
    p.setPen(QColor(0x0A, 0x2A, 0x80));
    // The text box starts 6 pixels down, which moves the centred letters 3 pixels below the
    // middle. They are drawn over the clock where the two meet.
    p.drawText(QRectF(0, 6, w, h - 6), Qt::AlignCenter, QStringLiteral("QS"));
}

// The gradient matches raisedFace but the bevel is two pixels wide, so a colour change has to be
// made in both. The two texts are read as Latin-1, so UTF-8 letters outside ASCII would come out
// wrong.
void labelFace(QPainter& p, QSize size, const char* firstLine, const char* secondLine, const QColor& ink)
{
    const double w = size.width();
    const double h = size.height();
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0xF2, 0xF4, 0xF6));
    g.setColorAt(1, QColor(0xB4, 0xBA, 0xC2));
    p.fillRect(QRect(QPoint(0, 0), size), g);
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(1, 1), QPointF(w - 2, 1));
    p.drawLine(QPointF(1, 1), QPointF(1, h - 2));
    p.setPen(QPen(QColor(0x40, 0x44, 0x4A), 2));
    p.drawLine(QPointF(w - 1, 1), QPointF(w - 1, h - 1));
    p.drawLine(QPointF(1, h - 1), QPointF(w - 1, h - 1));
    p.setFont(tahomaFont(22, 800));
    p.setPen(ink);
    // The two boxes overlap slightly, yet the lines do not collide: at a height of 60 their
    // centres lie at 18 and 42, 24 pixels apart for a cell height of 22.
    p.drawText(QRectF(0, 4, w, h / 2 - 2), Qt::AlignCenter, QString::fromLatin1(firstLine));
    p.drawText(QRectF(0, h / 2 - 2, w, h / 2 - 2), Qt::AlignCenter, QString::fromLatin1(secondLine));
}

} // namespace pictures::draw
