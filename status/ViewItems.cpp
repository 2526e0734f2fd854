/*
 * Turns plain text, line and bitmap items into QPainter calls; drawText and drawLine leave their
 * font and pen set, so a caller must not count on its earlier ones.
 */
#include "ViewItems.h"

#include "Fonts.h"
#include "Pictures.h"

#include <QPainter>

namespace status {

QFont fontFor(const FontSpec& font)
{
    switch (font.face) {
    case Face::tahoma:
        return pictures::tahomaFont(font.height, font.weight);
    case Face::defaultFace:
        return pictures::defaultFaceFont(font.height, font.weight);
    case Face::system:
        // The system font is taken as it is: height and weight have no effect on it.
        break;
    }
    return pictures::systemFont();
}

void drawText(QPainter& p, const TextItem& item)
{
    if (item.text.isEmpty() || item.rect.isEmpty())
        return;
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    switch (item.align) {
    case Align::left:
        flags |= Qt::AlignLeft;
        break;
    case Align::right:
        flags |= Qt::AlignRight;
        break;
    case Align::centre:
        flags |= Qt::AlignHCenter;
        break;
    }
    // Drawing into a rectangle clips to it, as the panel's text drawing does.
    p.setFont(fontFor(item.font));
    p.setPen(item.colour);
    p.drawText(item.rect, flags, item.text);
}

void drawLine(QPainter& p, const LineItem& item)
{
    p.setPen(QPen(item.colour, item.width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(item.line);
}

void drawBitmap(QPainter& p, const PlacedBitmap& item)
{
    const QImage& img = pictures::bitmap(item.id);
    if (!img.isNull())
        p.drawImage(item.pos, img);
}

} // namespace status
