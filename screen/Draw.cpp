/*
 * Paints a DrawList with a QPainter and works out which pixels its items cover, so that a window
 * can repaint just what differs between two lists. changedRegion gathers the extents of the items
 * that differ, and paint with a region draws the items whose extent meets it. An extent must
 * therefore not be smaller than what its paint function touches, and the two have to change
 * together. A text comes from a kept tile where that gives the same pixels and from drawTextItself
 * elsewhere; one shared observer, when set, is told of it first.
 */
#include "screen/Draw.h"

#include "pictures/Fonts.h"
#include "screen/Palette.h"
#include "pictures/Pictures.h"
#include "screen/TextTiles.h"
#include "platform/WindowMetrics.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <type_traits>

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
    // The system face takes neither height nor weight, so both are ignored here.
    return pictures::systemFont();
}

// The returned reference points into texts and holds only until the next text is added, which may
// move the vector's storage. Set further fields through it at once, as textAt does.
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
    // The one-pixel rectangle merely carries the point; the drawing measures the text itself.
    // Being non-empty, it also passes the check that skips clipped texts with an empty rectangle.
    TextItem& t = text(s, stringNumber, QRect(at, QSize(1, 1)), font, colour);
    t.atPoint = true;
    return t;
}

// Takes the items alone: this list keeps its own fill and layering. Coordinates are not shifted,
// and within each kind the added items come last, so they are painted over the ones already here.
void DrawList::append(const DrawList& other)
{
    boxes.insert(boxes.end(), other.boxes.begin(), other.boxes.end());
    ellipses.insert(ellipses.end(), other.ellipses.begin(), other.ellipses.end());
    bitmaps.insert(bitmaps.end(), other.bitmaps.begin(), other.bitmaps.end());
    texts.insert(texts.end(), other.texts.begin(), other.texts.end());
    lines.insert(lines.end(), other.lines.begin(), other.lines.end());
    polylines.insert(polylines.end(), other.polylines.begin(), other.polylines.end());
}

// The pointers lead into texts and become invalid when a text is added or the list goes away.
std::vector<const TextItem*> DrawList::withString(int number) const
{
    std::vector<const TextItem*> found;
    for (const TextItem& t : texts)
        if (t.stringNumber == number)
            found.push_back(&t);
    return found;
}

// Gives the first exact match in drawing order, or null; the same lifetime rule as for withString
// applies.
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

namespace {

void observe(QPainter& p, const TextItem& t, const QFont& font)
{
    if (!textObserver)
        return;
    const QFontMetrics fm(font);
    DrawnText drawn;
    // Borrowed for the length of the call: for a caption the item is a local of observeCaption, so
    // an observer must copy what it wants to keep.
    drawn.item = &t;
    drawn.advance = fm.horizontalAdvance(t.text);
    drawn.fontHeight = fm.height();
    // A text at a point has only a token rectangle, so its measured size stands in. The painter's
    // transform then turns list coordinates into those of the device.
    drawn.deviceRect =
        p.transform().mapRect(t.atPoint ? QRect(t.rect.topLeft(), QSize(drawn.advance, drawn.fontHeight)) : t.rect);
    if (p.device())
        drawn.deviceSize = QSize(p.device()->width(), p.device()->height());
    textObserver(drawn);
}

// A caption is drawn straight (centred in the bar's height), but measured like any
// other clipped text of the vocabulary.
void observeCaption(QPainter& p, const QRect& room, const QString& caption, const FontSpec& font)
{
    if (!textObserver || caption.isEmpty())
        return;
    TextItem t;
    t.text = caption;
    t.rect = room;
    t.font = font;
    t.clip = true;
    observe(p, t, fontFor(font));
}

} // namespace

void drawTextItself(QPainter& p, const TextItem& t)
{
    const QFont font = fontFor(t.font);
    p.setFont(font);
    QRect box = t.rect;
    int flags = Qt::AlignTop | Qt::TextSingleLine;
    if (!t.clip)
        flags |= Qt::TextDontClip;
    if (t.atPoint) {
        const QFontMetrics fm(font);
        // The box is exactly the measured text, so the alignment flags cannot move it away from
        // the point.
        box = QRect(t.rect.topLeft(), QSize(fm.horizontalAdvance(t.text), fm.height()));
        flags |= Qt::AlignLeft;
    } else {
        flags |= t.align == Align::left ? Qt::AlignLeft : t.align == Align::right ? Qt::AlignRight : Qt::AlignHCenter;
    }
    // The background covers the laid-out text and not the whole cell. It has to be filled before
    // the text, and it may pass the cell's edge, which is why textReach does not cut opaque texts
    // down to their cell.
    if (t.opaque)
        p.fillRect(p.boundingRect(box, flags, t.text), t.background);
    p.setPen(t.colour);
    p.drawText(box, flags, t.text);
}

namespace {

// Where a kept tile blends into exactly the pixels the text itself would give: a
// face drawn through paths, on a raster device at whole pixels, plain source-over,
// opaque colours.
bool tileFits(const QPainter& p, const TextItem& t)
{
    if (!drawnThroughPaths(t))
        return false;
    const QPaintDevice* device = p.device();
    if (!device || !p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster || device->devicePixelRatioF() != 1.0)
        return false;
    if (p.compositionMode() != QPainter::CompositionMode_SourceOver || p.opacity() != 1.0)
        return false;
    const QTransform m = p.deviceTransform();
    // A scaled or rotated painter needs other glyph pixels than the tile holds, and so does a
    // fractional shift: with dx 10.5 the floor is 10, the two differ and the text is drawn
    // directly.
    if (m.type() > QTransform::TxTranslate || m.dx() != std::floor(m.dx()) || m.dy() != std::floor(m.dy()))
        return false;
    // The background's alpha matters only when the text paints one.
    return t.colour.alpha() == 255 && (!t.opaque || t.background.alpha() == 255);
}

} // namespace

void paintText(QPainter& p, const TextItem& t)
{
    if (t.text.isEmpty() || (t.clip && t.rect.isEmpty()))
        return;
    // Reported before the way of drawing is chosen, so tiled and direct texts both reach the
    // observer, while texts skipped above do not.
    observe(p, t, fontFor(t.font));
    if (!tileFits(p, t)) {
        drawTextItself(p, t);
        return;
    }
    const TextTile& tile = textTile(t, TextPainting::of(p));
    // The ink rectangle is in the same coordinates as the item, so the painter's translation
    // places tile and text alike. A null image means there is nothing to draw.
    if (!tile.image.isNull())
        p.drawImage(tile.ink.topLeft(), tile.image);
}

void paintLine(QPainter& p, const LineItem& l)
{
    // A flat cap ends the stroke at its end points; a square cap would lengthen it by half the
    // width.
    p.setPen(QPen(l.colour, l.width, l.dashed ? Qt::DashLine : Qt::SolidLine, Qt::FlatCap));
    p.drawLine(l.from, l.to);
}

void paintBitmap(QPainter& p, const BitmapItem& b)
{
    const QImage& img = pictures::bitmap(b.id);
    if (!img.isNull())
        p.drawImage(b.pos, img);
}

void paintBox(QPainter& p, const BoxItem& b)
{
    p.fillRect(b.rect, b.colour);
    // An invalid outline colour means no outline. For a 10 by 5 box the pen follows a 9 by 4
    // rectangle, which covers columns 0 to 9 and rows 0 to 4.
    if (b.outline.isValid() && !b.rect.isEmpty()) {
        p.setPen(QPen(b.outline, 1));
        p.setBrush(Qt::NoBrush);
        // QPainter's outline of (x, y, w - 1, h - 1) covers exactly the rectangle's edge pixels.
        p.drawRect(b.rect.adjusted(0, 0, -1, -1));
    }
}

namespace {

// A null region paints everything. Otherwise an item that meets the region is painted whole, also
// where it lies outside it.
void paintItems(QPainter& p, const DrawList& list, const QRect& area, const QRegion* only)
{
    p.save();
    // Never clipped: Qt shades the edges of large text differently under a clip.
    p.translate(area.topLeft());
    // The region arrives in the coordinates of area, the items count from its corner: with area at
    // (100, 50), a region starting at (110, 60) starts at (10, 10) here.
    const QRegion visible = only ? only->translated(-area.topLeft()) : QRegion();
    const QRect bounds = visible.boundingRect();
    auto shows = [&](const auto& item) {
        if (!only)
            return true;
        // A text's exact extent is a lookup of its tile; most texts of a window lie
        // far from a small region, which their reach alone tells (a tile is drawn
        // inside the reach, its extent a pixel more).
        if constexpr (std::is_same_v<std::decay_t<decltype(item)>, TextItem>) {
            if (!bounds.intersects(textReach(item).adjusted(-1, -1, 1, 1)))
                return false;
        }
        return visible.intersects(extent(item));
    };
    if (list.fill.isValid()) {
        const QRect all(QPoint(0, 0), area.size());
        p.fillRect(only ? all & visible.boundingRect() : all, list.fill);
    }
    // Boxes and then ellipses lie beneath the other kinds under every layering; only bitmaps,
    // texts and lines change places.
    for (const BoxItem& b : list.boxes)
        if (shows(b))
            paintBox(p, b);
    if (!list.ellipses.empty()) {
        // Saved separately so that smoothing and the missing pen end with the ellipses and do not
        // reach the items after them.
        p.save();
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(Qt::NoPen);
        for (const EllipseItem& e : list.ellipses) {
            if (!shows(e))
                continue;
            p.setBrush(e.colour);
            p.drawEllipse(e.rect);
        }
        p.restore();
    }
    auto bitmaps = [&] {
        for (const BitmapItem& b : list.bitmaps)
            if (shows(b))
                paintBitmap(p, b);
    };
    auto texts = [&] {
        for (const TextItem& t : list.texts)
            if (shows(t))
                paintText(p, t);
    };
    auto lines = [&] {
        for (const LineItem& l : list.lines)
            if (shows(l))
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
    // Polylines come last and so lie on top, whatever the layering.
    for (const PolylineItem& l : list.polylines) {
        if (!shows(l))
            continue;
        p.setPen(QPen(l.colour, 1, Qt::SolidLine, Qt::FlatCap));
        p.drawPolyline(l.points.data(), static_cast<int>(l.points.size()));
    }
    p.restore();
}

// Items are compared by position in the list. Putting X before A and B compares A with X and B
// with A and then adds the second B, so all three places are repainted: more than needed, but
// nothing is missed.
template <typename Item>
void addChanges(QRegion& region, const std::vector<Item>& before, const std::vector<Item>& after, QPoint offset)
{
    const size_t common = std::min(before.size(), after.size());
    for (size_t i = 0; i < common; ++i) {
        if (!(before[i] == after[i])) {
            // The old place must be repainted to remove the item, the new one to show it.
            region += extent(before[i]).translated(offset);
            region += extent(after[i]).translated(offset);
        }
    }
    // At most one of these two loops runs: the first for items that disappeared, the second for
    // items that were added.
    for (size_t i = common; i < before.size(); ++i)
        region += extent(before[i]).translated(offset);
    for (size_t i = common; i < after.size(); ++i)
        region += extent(after[i]).translated(offset);
}

} // namespace

void paint(QPainter& p, const DrawList& list, const QRect& area) { paintItems(p, list, area, nullptr); }

void paint(QPainter& p, const DrawList& list, const QRect& area, const QRegion& only)
{
    // An empty region paints nothing at all, not even the fill.
    if (!only.isEmpty())
        paintItems(p, list, area, &only);
}

QRect extent(const BoxItem& item) { return item.rect.normalized(); }

QRect extent(const BitmapItem& item)
{
    const QImage& img = pictures::bitmap(item.id);
    // A picture that cannot be had covers nothing, matching paintBitmap, which then draws nothing.
    return img.isNull() ? QRect() : QRect(item.pos, img.size());
}

// A cheap outer bound for a text, in list coordinates. It may be too large but must not be too
// small, because paintItems drops a text on its word before looking at the exact extent.
QRect textReach(const TextItem& t)
{
    if (t.text.isEmpty() || (t.clip && t.rect.isEmpty()))
        return {};
    // Worked out from the cell and the font's height alone: asking the font for the
    // text's metrics changes how Qt later places the glyphs of a large face.
    const int h = std::max(t.font.height, 1);
    const QRect cell = t.rect.normalized();
    // Clipped, a text's antialiased edge still shades a pixel next to its cell.
    const int clipBleed = 2;
    if (t.clip && !t.opaque && !t.atPoint)
        return cell.adjusted(-clipBleed, -clipBleed, clipBleed, clipBleed);
    const int bleed = h / 4 + 2; // bearings and accents past the laid-out box
    // No glyph is wider than two cell heights.
    const int wide = 2 * h * static_cast<int>(t.text.size()) + bleed;
    // Height 16 and five characters give a bleed of 6, wide 166 and tall 38. Aligned left, the
    // reach starts 6 pixels left of and above the cell and measures 172 by 44.
    const int tall = 2 * h + bleed;
    QRect reach;
    if (t.atPoint) {
        reach = QRect(cell.left() - bleed, cell.top() - bleed, wide + bleed, tall + bleed);
    } else {
        const int top = cell.top() - bleed;
        switch (t.align) {
        case Align::left: reach = QRect(cell.left() - bleed, top, wide + bleed, tall + bleed); break;
        // Right-aligned text grows to the left, so the reach is laid out from the right edge,
        // still with a bleed beyond it.
        case Align::right: reach = QRect(cell.right() + bleed - wide - bleed, top, wide + bleed, tall + bleed); break;
        case Align::centre:
            reach = QRect(cell.center().x() - wide / 2 - bleed, top, wide + 2 * bleed, tall + bleed);
            break;
        }
    }
    if (t.clip && !t.opaque)
        return reach & cell.adjusted(-clipBleed, -clipBleed, clipBleed, clipBleed);
    return reach | cell;
}

QRect extent(const TextItem& t)
{
    if (t.text.isEmpty() || (t.clip && t.rect.isEmpty()))
        return {};
    // Without fonts (no application) only the safe reach is known.
    if (!qGuiApp)
        return textReach(t);
    // Exact where the tile is what is drawn; a pixel more for the text drawn itself,
    // which blends with other rounding and may be drawn with other hints.
    const QRect ink = textTile(t, TextPainting::fresh()).ink;
    // An empty ink stays empty: widening it by a pixel on each side would make a small rectangle
    // of a text that draws nothing.
    return ink.isEmpty() ? QRect() : ink.adjusted(-1, -1, 1, 1);
}

QRect extent(const LineItem& l)
{
    // Half the pen's width lies on either side of the line; the full width plus one leaves room
    // for slanted ends and rounding. A line of width 3 is padded by 4.
    const int pad = l.width + 1;
    return QRect(l.from, l.to).normalized().adjusted(-pad, -pad, pad, pad);
}

// Antialiasing may shade the pixels next to the rectangle's edge.
QRect extent(const EllipseItem& e) { return e.rect.normalized().adjusted(-1, -1, 1, 1); }

QRect extent(const PolylineItem& l)
{
    if (l.points.empty())
        return {};
    // Each point counts as one pixel, since a rectangle without size would add nothing to the
    // union.
    QRect r(l.points.front(), QSize(1, 1));
    for (const QPoint& pt : l.points)
        r |= QRect(pt, QSize(1, 1));
    return r.adjusted(-2, -2, 2, 2);
}

// The result is in the coordinates of area and may pass its edges where items do. Lists without
// differences give an empty region.
QRegion changedRegion(const DrawList& before, const DrawList& after, const QRect& area)
{
    QRegion region;
    const QPoint offset = area.topLeft();
    if (before.fill != after.fill || before.layering != after.layering) {
        // Everything is drawn again: the area and wherever either list's items reach.
        region = area;
        // Compared with an empty list, every item counts as added, which puts all extents of both
        // lists into the region.
        const DrawList none;
        for (const DrawList* list : {&before, &after}) {
            addChanges(region, none.boxes, list->boxes, offset);
            addChanges(region, none.bitmaps, list->bitmaps, offset);
            addChanges(region, none.texts, list->texts, offset);
            addChanges(region, none.lines, list->lines, offset);
            addChanges(region, none.ellipses, list->ellipses, offset);
            addChanges(region, none.polylines, list->polylines, offset);
        }
        return region;
    }
    addChanges(region, before.boxes, after.boxes, offset);
    addChanges(region, before.bitmaps, after.bitmaps, offset);
    addChanges(region, before.texts, after.texts, offset);
    addChanges(region, before.lines, after.lines, offset);
    addChanges(region, before.ellipses, after.ellipses, offset);
    addChanges(region, before.polylines, after.polylines, offset);
    return region;
}

// Draws from the painter's origin and leaves its pen and font changed; a caller that needs the old
// ones has to save them.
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
        // The observer gets the room and font of the drawText call below, so all three must change
        // together.
        observeCaption(p, bar.adjusted(2, 0, -2, 0), caption, tahoma(15, 700));
        p.drawText(bar.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, caption);
        return;
    }
    p.fillRect(bar, colour::captionBlue);
    p.setPen(Qt::white);
    p.setFont(fontFor(tahoma(13, 700)));
    observeCaption(p, bar.adjusted(3, 0, -3, 0), caption, tahoma(13, 700));
    // Without the flag against clipping, a caption too long for the bar is cut at the inset room.
    p.drawText(bar.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, caption);
}

} // namespace screen
