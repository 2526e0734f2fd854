#pragma once
// What a screen shows, as plain data, and the one routine that draws it.
//
// Every screen keeps "what to show" (a function from DryerState and the texts to a
// DrawList) apart from "how to draw it" (paint). Tests assert on draw lists: a text
// by its string number, its colour and its rectangle.
#include <QColor>
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QRegion>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

namespace screen {

// Tahoma, the face the panel uses when a font names none, or the font a fresh device
// context starts with. Heights are cell heights in pixels, weights 100 to 900.
enum class Face : uint8_t { tahoma, defaultFace, system };

struct FontSpec {
    Face face = Face::tahoma;
    int height = 16;
    int weight = 400;
    bool operator==(const FontSpec&) const = default;
};
constexpr FontSpec tahoma(int height, int weight) { return FontSpec{Face::tahoma, height, weight}; }
constexpr FontSpec defaultFace(int height, int weight) { return FontSpec{Face::defaultFace, height, weight}; }
constexpr FontSpec systemFace(int height = 16, int weight = 700) { return FontSpec{Face::system, height, weight}; }

QFont fontFor(const FontSpec& font);

// A rectangle given as left, top, right, bottom (the right and bottom edges are
// outside it), the way the drawings are specified.
constexpr QRect rectLTRB(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

enum class Align : uint8_t { left, centre, right };

struct TextItem {
    QString text;
    int stringNumber = 0; // the language text it came from; 0 for a text of the program
    QRect rect;           // with atPoint only the top-left corner counts
    FontSpec font;
    QColor colour;
    Align align = Align::left;
    bool atPoint = false; // a text cell drawn from a point, as wide as the text
    bool opaque = false;  // the text's cell is filled with `background` first
    QColor background;
    bool clip = false;    // clipped to `rect`; otherwise a wide value stays readable
    bool operator==(const TextItem&) const = default;
};

struct LineItem {
    QPoint from, to;
    int width = 1;
    QColor colour;
    bool dashed = false;
    bool operator==(const LineItem&) const = default;
};

// A filled rectangle; with a valid outline colour also framed by a 1-pixel pen inside
// the rectangle, as a rectangle drawn with a pen and a brush is on the panel.
struct BoxItem {
    QRect rect;
    QColor colour;
    QColor outline;
    bool operator==(const BoxItem&) const = default;
};

// A filled circle or ellipse inside its rectangle.
struct EllipseItem {
    QRect rect;
    QColor colour;
    bool operator==(const EllipseItem&) const = default;
};

// A 1-pixel solid line through points (a graph trace).
struct PolylineItem {
    std::vector<QPoint> points;
    QColor colour;
    bool operator==(const PolylineItem&) const = default;
};

// A program bitmap (pictures::bitmap), unscaled and opaque.
struct BitmapItem {
    int id = 0;
    QPoint pos;
    bool operator==(const BitmapItem&) const = default;
};

// The order in which a list's kinds of items go over each other (the fill is always
// first, and items of one kind are drawn in list order).
enum class Layering : uint8_t {
    standard,        // boxes, bitmaps, texts, lines (ellipses follow the boxes in every layering)
    linesUnderTexts, // boxes, bitmaps, lines, texts: the values over the picture's leader lines
    bitmapsOnTop,    // boxes, lines, texts, bitmaps: pictures over a drawing
};

// Drawn in the order its layering gives, polylines (graph traces) always last. A
// screen that needs yet another layering paints two lists one over the other.
struct DrawList {
    QColor fill; // invalid: nothing is filled
    Layering layering = Layering::standard;
    std::vector<BoxItem> boxes;
    std::vector<EllipseItem> ellipses;
    std::vector<BitmapItem> bitmaps;
    std::vector<TextItem> texts;
    std::vector<LineItem> lines;
    std::vector<PolylineItem> polylines;

    bool operator==(const DrawList&) const = default;

    TextItem& text(const QString& s, int stringNumber, const QRect& rect, const FontSpec& font,
                   const QColor& colour, Align align = Align::left);
    TextItem& textAt(const QString& s, int stringNumber, QPoint at, const FontSpec& font, const QColor& colour);
    void box(const QRect& rect, const QColor& colour) { boxes.push_back(BoxItem{rect, colour, QColor()}); }
    void framedBox(const QRect& rect, const QColor& colour, const QColor& outline)
    {
        boxes.push_back(BoxItem{rect, colour, outline});
    }
    void ellipse(const QRect& rect, const QColor& colour) { ellipses.push_back(EllipseItem{rect, colour}); }
    void line(QPoint from, QPoint to, int width, const QColor& colour) { lines.push_back(LineItem{from, to, width, colour}); }
    void bitmap(int id, QPoint pos) { bitmaps.push_back(BitmapItem{id, pos}); }
    // Appends another list's items (its fill is ignored).
    void append(const DrawList& other);

    // Tests: the texts drawn from a language text, and the first text that reads s.
    std::vector<const TextItem*> withString(int number) const;
    const TextItem* findText(const QString& s) const;
};

// Draws a list into `area` (coordinates of the list are relative to its top-left).
void paint(QPainter& p, const DrawList& list, const QRect& area);
// What a whole paint draws inside `only` (painter coordinates): the fill there and
// every item that reaches it, each drawn whole and unclipped (Qt shades the edges of
// large text differently under a clip). Pixels around `only` are drawn too: paint into
// a scratch image and copy `only` from it (paintThrough or redrawRegion in
// ShownDrawing.h).
void paint(QPainter& p, const DrawList& list, const QRect& area, const QRegion& only);

// Where an item can change pixels, in its list's coordinates. Generous for texts: a
// glyph may reach past its cell.
QRect extent(const BoxItem& item);
QRect extent(const BitmapItem& item);
QRect extent(const TextItem& item);
QRect extent(const LineItem& item);
QRect extent(const EllipseItem& item);
QRect extent(const PolylineItem& item);
// Where painting `after` into `area` gives other pixels than painting `before` there
// (painter coordinates; may reach outside `area` where items do). Items are matched
// by their place in the list: an item that differs, appears or goes counts with both
// of its extents, and every pixel outside them sees the same items in the same order.
QRegion changedRegion(const DrawList& before, const DrawList& after, const QRect& area);
// Single items, for paints that interleave their own drawing; coordinates as given.
void paintText(QPainter& p, const TextItem& item);
void paintLine(QPainter& p, const LineItem& item);
void paintBitmap(QPainter& p, const BitmapItem& item);
void paintBox(QPainter& p, const BoxItem& item);

// A check of the layout watches every text drawn: the item, where it lands on the
// painted device (device coordinates), the device's size, and the text's advance in
// its font. One observer at a time; none in the terminal.
struct DrawnText {
    const TextItem* item = nullptr;
    QRect deviceRect;   // the item's rectangle (or cell, for a text at a point) on the device
    int advance = 0;    // the text's width in its font
    int fontHeight = 0;
    QSize deviceSize;
};
using TextObserver = void (*)(const DrawnText&);
void setTextObserver(TextObserver observer);

// The caption bar that a captioned child window draws along its top edge: plain
// navy, or the shaded bar of the warning window and its help.
enum class CaptionStyle : uint8_t { plain, gradient };
void paintCaptionBar(QPainter& p, int width, const QString& caption, CaptionStyle style = CaptionStyle::plain);

} // namespace screen
