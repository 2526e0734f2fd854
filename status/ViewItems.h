#pragma once
// What a screen shows, as plain data: texts in rectangles with their colour, font and
// alignment, lines with their pen, and bitmaps at positions. The "what to show"
// functions build these from DryerState; the paint routines only draw them.
#include <QColor>
#include <QFont>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QPainter;

namespace status {

enum class Face : uint8_t { tahoma, defaultFace, system };

struct FontSpec {
    Face face = Face::tahoma;
    int height = 16;
    int weight = 500;
    bool operator==(const FontSpec&) const = default;
};

enum class Align : uint8_t { left, right, centre };

struct TextItem {
    QRect rect;
    QString text;
    QColor colour;
    FontSpec font;
    Align align = Align::left;
};

struct LineItem {
    QLine line;
    QColor colour;
    int width = 1;
};

struct PlacedBitmap {
    int id = 0;
    QPoint pos;
    bool operator==(const PlacedBitmap&) const = default;
};

// A rectangle given as left, top, right, bottom (the right and bottom edges are
// outside it), the way the drawings are specified.
constexpr QRect rectLTRB(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QFont fontFor(const FontSpec& font);

// Texts are drawn transparently, top-aligned, on one line and clipped to their
// rectangle.
void drawText(QPainter& p, const TextItem& item);
void drawLine(QPainter& p, const LineItem& item);
// A program bitmap, unscaled and opaque; an unknown id draws nothing.
void drawBitmap(QPainter& p, const PlacedBitmap& item);

// The degree sign as the panel writes it: character 176.
inline QChar degreeSign() { return QChar(0xB0); }

} // namespace status
