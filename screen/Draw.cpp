#include "Draw.h"

#include "Fonts.h"
#include "Palette.h"
#include "Pictures.h"
#include "WindowMetrics.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>

namespace screen {

QFont fontFor(const FontSpec& font)
{
    switch (font.face) {
    case Face::tahoma:
        return pictures::tahomaFont(font.height, font.weight);
    case Face::defaultFace:
        return pictures::defaultFaceFont(font.height, font.weight);
    case Face::system:
        break;
    }
    return pictures::systemFont();
}

TextItem& DrawList::text(const QString& s, int stringNumber, const QRect& rect, const FontSpec& font,
                         const QColor& colour, Align align)
{
    TextItem t;
    t.text = s;
    t.stringNumber = stringNumber;
    t.rect = rect;
    t.font = font;
    t.colour = colour;
    t.align = align;
    texts.push_back(std::move(t));
    return texts.back();
}

TextItem& DrawList::textAt(const QString& s, int stringNumber, QPoint at, const FontSpec& font, const QColor& colour)
{
    TextItem& t = text(s, stringNumber, QRect(at, QSize(1, 1)), font, colour);
    t.atPoint = true;
    return t;
}

void DrawList::append(const DrawList& other)
{
    boxes.insert(boxes.end(), other.boxes.begin(), other.boxes.end());
    bitmaps.insert(bitmaps.end(), other.bitmaps.begin(), other.bitmaps.end());
    texts.insert(texts.end(), other.texts.begin(), other.texts.end());
    lines.insert(lines.end(), other.lines.begin(), other.lines.end());
    polylines.insert(polylines.end(), other.polylines.begin(), other.polylines.end());
}

std::vector<const TextItem*> DrawList::withString(int number) const
{
    std::vector<const TextItem*> found;
    for (const TextItem& t : texts)
        if (t.stringNumber == number)
            found.push_back(&t);
    return found;
}

const TextItem* DrawList::findText(const QString& s) const
{
    for (const TextItem& t : texts)
        if (t.text == s)
            return &t;
    return nullptr;
}

namespace {
TextObserver textObserver = nullptr;
} // namespace

void setTextObserver(TextObserver observer)
{
    textObserver = observer;
}

void paintText(QPainter& p, const TextItem& t)
{
    if (t.text.isEmpty() || (t.clip && t.rect.isEmpty()))
        return;
    const QFont font = fontFor(t.font);
    p.setFont(font);
    if (textObserver) {
        const QFontMetrics fm(font);
        DrawnText drawn;
        drawn.item = &t;
        drawn.advance = fm.horizontalAdvance(t.text);
        drawn.fontHeight = fm.height();
        drawn.deviceRect = p.transform().mapRect(
            t.atPoint ? QRect(t.rect.topLeft(), QSize(drawn.advance, drawn.fontHeight)) : t.rect);
        if (p.device())
            drawn.deviceSize = QSize(p.device()->width(), p.device()->height());
        textObserver(drawn);
    }
    QRect box = t.rect;
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    if (!t.clip)
        flags |= Qt::TextDontClip;
    if (t.atPoint) {
        const QFontMetrics fm(font);
        box = QRect(t.rect.topLeft(), QSize(fm.horizontalAdvance(t.text), fm.height()));
        flags |= Qt::AlignLeft;
    } else {
        flags |= t.align == Align::left ? Qt::AlignLeft : t.align == Align::right ? Qt::AlignRight : Qt::AlignHCenter;
    }
    if (t.opaque)
        p.fillRect(p.boundingRect(box, flags, t.text), t.background);
    p.setPen(t.colour);
    p.drawText(box, flags, t.text);
}

void paintLine(QPainter& p, const LineItem& l)
{
    p.setPen(QPen(l.colour, l.width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(l.from, l.to);
}

void paintBitmap(QPainter& p, const BitmapItem& b)
{
    const QImage& img = pictures::bitmap(b.id);
    if (!img.isNull())
        p.drawImage(b.pos, img);
}

void paint(QPainter& p, const DrawList& list, const QRect& area)
{
    p.save();
    p.translate(area.topLeft());
    if (list.fill.isValid())
        p.fillRect(QRect(QPoint(0, 0), area.size()), list.fill);
    for (const BoxItem& b : list.boxes)
        p.fillRect(b.rect, b.colour);
    auto bitmaps = [&] {
        for (const BitmapItem& b : list.bitmaps)
            paintBitmap(p, b);
    };
    auto texts = [&] {
        for (const TextItem& t : list.texts)
            paintText(p, t);
    };
    auto lines = [&] {
        for (const LineItem& l : list.lines)
            paintLine(p, l);
    };
    switch (list.layering) {
    case Layering::standard:
        bitmaps();
        texts();
        lines();
        break;
    case Layering::linesUnderTexts:
        bitmaps();
        lines();
        texts();
        break;
    case Layering::bitmapsOnTop:
        lines();
        texts();
        bitmaps();
        break;
    }
    for (const PolylineItem& l : list.polylines) {
        p.setPen(QPen(l.colour, 1, Qt::SolidLine, Qt::FlatCap));
        p.drawPolyline(l.points.data(), static_cast<int>(l.points.size()));
    }
    p.restore();
}

void paintCaptionBar(QPainter& p, int width, const QString& caption, CaptionStyle style)
{
    const QRect bar(0, 0, width, platform::kCaptionBarHeight);
    if (style == CaptionStyle::gradient) {
        QLinearGradient g(0, 0, width, 0);
        g.setColorAt(0, colour::captionShadeLeft);
        g.setColorAt(1, colour::captionShadeRight);
        p.fillRect(bar, g);
        p.setPen(colour::white);
        p.setFont(fontFor(tahoma(15, 700)));
        p.drawText(bar.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        return;
    }
    p.fillRect(bar, colour::captionBlue);
    p.setPen(Qt::white);
    p.setFont(fontFor(tahoma(13, 700)));
    p.drawText(bar.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
}

} // namespace screen
