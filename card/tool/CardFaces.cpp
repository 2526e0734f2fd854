/*
 * Paints the card's pictures in memory as opaque RGB images and answers beforehand whether a label
 * or title will fit. For a button, the entry number picks a size and theme, the theme picks
 * colours, and the label is wrapped and shrunk into a box before it is painted. For a warning, the
 * kind string picks a set of drawing helpers that are placed around the centre of the picture
 * below the title band. The helpers share one QPainter and leave their pen, brush and font behind,
 * so the order of calls decides both what lies on top and which settings are in force. Fonts come
 * from Qt's font database, so a QGuiApplication must exist before the first call.
 */
#include "card/tool/CardFaces.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace card {

// The search runs on the first call and its result is kept for the life of the process, so all
// pictures of one run use the same family and a font installed later is not noticed.
QString faceFamily()
{
    static const QString family = [] {
        for (const char* path : {"/usr/share/fonts/truetype/wine/tahoma.ttf", "/usr/share/wine/fonts/tahoma.ttf"}) {
            if (!QFile::exists(QString::fromLatin1(path)))
                continue;
            const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(path));
            // A file that Qt cannot load gives id -1 and therefore an empty family list, and the
            // loop goes on to the next path instead of failing.
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty())
                return families.first();
        }
        return QStringLiteral("DejaVu Sans");
    }();
    return family;
}

// The size is in pixels, not points, so text comes out the same whatever the screen resolution,
// and the box sizes below can be compared with it directly.
QFont faceFont(int pixelHeight, int weight)
{
    QFont font(faceFamily());
    font.setPixelSize(pixelHeight);
    // The cast needs a value within the 100 to 900 scale of QFont::Weight, so anything outside is
    // pulled to the nearer end.
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight, 100, 900)));
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

namespace {

// Chooses the colours of a face; Graph and Help also change where the label starts and add a
// colour bar or a help sign. Picture marks entries that are drawn as whole pictures.
enum class Theme { Main, Timer, Temperature, Setup, Exit, View, AutoStart, Grain, Graph, Help, Picture };

struct FaceSpec {
    int width, height;
    Theme theme;
};

// The ranges do not overlap and together cover 1 to 77, so the order of the tests is free. A new
// entry must be taken out of its old range if it is placed after it, as the first match wins.
FaceSpec faceSpec(int entry)
{
    if (entry >= 1 && entry <= 5)
        return {105, 40, Theme::Main};
    if (entry == 6)
        return {175, 50, Theme::AutoStart};
    if (entry >= 7 && entry <= 11)
        return {200, 50, Theme::Timer};
    if ((entry >= 12 && entry <= 17) || entry == 19 || entry == 20 || entry == 70 || entry == 71)
        return {180, 50, Theme::Temperature};
    // Lies between temperature entries but is 20 pixels wider than they are, which is why 18 is
    // left out of the test above.
    if (entry == 18)
        return {200, 50, Theme::Temperature};
    if (entry == 21 || entry == 22)
        return {127, 25, Theme::Temperature};
    if ((entry >= 23 && entry <= 40) || entry == 63 || entry == 73)
        return {175, 50, Theme::Setup};
    if (entry == 41)
        return {159, 41, Theme::Exit};
    if (entry >= 42 && entry <= 47)
        return {200, 50, Theme::View};
    if (entry == 48 || entry == 49)
        return {120, 60, Theme::AutoStart};
    if (entry >= 50 && entry <= 61)
        return {100, 40, Theme::Grain};
    if (entry == 62)
        return {160, 47, Theme::AutoStart};
    if (entry >= 64 && entry <= 69)
        return {110, 33, Theme::Graph};
    if (entry == 72)
        return {200, 50, Theme::Help};
    // Serves buttonFaceSize; the drawing and fitting functions turn these entries away before they
    // ask for a spec.
    if (entry >= 74 && entry <= 77)
        return {kWarningPictureWidth, kWarningPictureHeight, Theme::Picture};
    // Entries outside 1 to 77 have no face and are reported with a size of 0 x 0.
    return {0, 0, Theme::Setup};
}

// The two tones fill the upper and lower half of a face, and the border and rim are derived from
// them. A white textColour also switches on the text shadow in drawButtonFace.
struct Colours {
    QColor top, bottom, textColour;
};

// The switch names every Theme, so the grey set at the end serves only a value outside the enum.
// The two light yellow themes take black text to stay readable.
Colours themeColours(Theme theme)
{
    switch (theme) {
    case Theme::Main: return {QColor(0x3A, 0x5F, 0xA8), QColor(0x12, 0x24, 0x58), Qt::white};
    case Theme::Timer: return {QColor(0x2E, 0x9E, 0x8F), QColor(0x0B, 0x4F, 0x47), Qt::white};
    case Theme::Temperature: return {QColor(0xE8, 0x7A, 0x2E), QColor(0x9A, 0x36, 0x08), Qt::white};
    case Theme::Setup: return {QColor(0x4B, 0x78, 0xC8), QColor(0x1A, 0x36, 0x78), Qt::white};
    case Theme::Exit: return {QColor(0xD8, 0x3A, 0x3A), QColor(0x80, 0x10, 0x10), Qt::white};
    case Theme::View: return {QColor(0x6A, 0x74, 0x84), QColor(0x2C, 0x33, 0x40), Qt::white};
    case Theme::AutoStart: return {QColor(0x3C, 0xA8, 0x48), QColor(0x14, 0x5A, 0x1C), Qt::white};
    case Theme::Grain: return {QColor(0xF2, 0xD0, 0x6A), QColor(0xB8, 0x8A, 0x1E), Qt::black};
    case Theme::Graph: return {QColor(0x40, 0x40, 0x48), QColor(0x14, 0x14, 0x18), Qt::white};
    case Theme::Help: return {QColor(0xFF, 0xE8, 0x40), QColor(0xD8, 0xA8, 0x00), Qt::black};
    case Theme::Picture: return {Qt::white, Qt::white, Qt::black};
    }
    return {Qt::gray, Qt::darkGray, Qt::white};
}

// Gives the colour bar of the Graph faces, entries 64 to 69; 69 has no case of its own and gets
// the red of the default.
QColor traceColour(int entry)
{
    switch (entry) {
    case 64: return QColor(0x00, 0xFF, 0x00);
    case 65: return QColor(0xFF, 0x80, 0x40);
    case 66: return QColor(0x00, 0xFF, 0xFF);
    case 67: return QColor(0xFF, 0x00, 0xFF);
    case 68: return QColor(0xFF, 0xFF, 0x00);
    default: return QColor(0xFF, 0x00, 0x00);
    }
}

// Greedy word wrap of one line into lines no wider than `width`.
QStringList wrapLine(const QString& line, const QFontMetrics& metrics, int width)
{
    QStringList out;
    QString current;
    // Skipping empty parts folds repeated spaces into one and makes a blank line vanish: it
    // returns an empty list, not a list with an empty line.
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString candidate = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        // The test for an empty current keeps a word that is wider than the box from producing an
        // empty line first. Such a word gets a line to itself, still too wide, and fitText sees
        // that and tries a smaller font.
        if (!current.isEmpty() && metrics.horizontalAdvance(candidate) > width) {
            out.append(current);
            current = word;
        } else {
            current = candidate;
        }
    }
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// The lines were broken for exactly this font, so the two must be used together.
struct FittedText {
    QFont font;
    QStringList lines;
    bool fits = true; // false: too long even at 8 px, drawn running over its box
};

// The largest font (from maxHeight down to 8 px) at which the label fits the box.
FittedText fitText(const QString& label, const QSize& box, int maxHeight, int weight)
{
    // Breaks given with "|" hold at every font size; wrapping only adds further breaks within
    // these parts.
    const QStringList given = label.split(QLatin1Char('|'));
    // Words are wrapped anew at each size because the widths change with the font, so a label that
    // needs two lines at 22 px may need one at 14 px.
    for (int px = maxHeight; px >= 8; --px) {
        QFont font = faceFont(px, weight);
        QFontMetrics metrics(font);
        QStringList lines;
        for (const QString& line : given)
            lines += wrapLine(line, metrics, box.width());
        int widest = 0;
        for (const QString& line : lines)
            widest = std::max(widest, metrics.horizontalAdvance(line));
        // lineSpacing counts leading after every line, but none is needed below the last, so one
        // leading is allowed on top of the box. With a height of 14 and a leading of 2, two lines
        // count 32 and fit a box of 30. An empty label has no lines and fits at once at maxHeight.
        if (widest <= box.width() && metrics.lineSpacing() * lines.size() <= box.height() + metrics.leading())
            return {font, lines};
    }
    // Nothing fitted, so the wrapping is dropped and the label keeps just its own "|" breaks.
    return {faceFont(8, weight), given, false};
}

// Where a face's label goes: a few pixels more margin than the advance widths (the
// emboldened glyphs are wider), right of the trace colour or the help sign.
QRect labelBox(const FaceSpec& face)
{
    // setLeft moves the left edge and keeps the right one, so the box gets narrower. A 110 x 33
    // graph face goes from 94 to 86 pixels of text width, and a 200 x 50 help face starts its text
    // at 50, clear of the sign that ends at 44.
    QRect box(8, 3, face.width - 16, face.height - 6);
    if (face.theme == Theme::Graph)
        box.setLeft(16);
    else if (face.theme == Theme::Help)
        box.setLeft(face.height - 14 + 14);
    return box;
}

// The 22 px cap holds for the faces of 33 pixels and more; on the 25 pixel faces the height
// decides and gives 17.
int labelMaxHeight(const FaceSpec& face) { return std::min(22, face.height - 8); }

// Used by both warningTitleFits and drawWarningPicture, so that the check and the drawing agree.
// It starts 18 pixels down to leave room for the code above the title, and ends within the 70
// pixel band.
const QRect kWarningTitleBox(10, 18, kWarningPictureWidth - 20, 50);

// Centres the block of lines in the box and each line by itself. Nothing is clipped here, so text
// that did not fit spills over evenly on both sides.
void drawLines(QPainter& p, const FittedText& fitted, const QRect& box, const QColor& colour, bool shadow)
{
    QFontMetrics metrics(fitted.font);
    p.setFont(fitted.font);
    // The first line counts with its full height and the following ones with the line spacing, so
    // no leading is counted below the last line.
    const int total = metrics.height() + metrics.lineSpacing() * (static_cast<int>(fitted.lines.size()) - 1);
    // drawText with a point expects the baseline, hence the ascent. A box at top 3 with height 34
    // and one line of height 20 and ascent 16 gives y = 3 + 7 + 16 = 26.
    int y = box.top() + (box.height() - total) / 2 + metrics.ascent();
    for (const QString& line : fitted.lines) {
        const int x = box.left() + (box.width() - metrics.horizontalAdvance(line)) / 2;
        // The half-transparent copy, one pixel down and right, must be painted before the text so
        // that the text covers it.
        if (shadow) {
            p.setPen(QColor(0, 0, 0, 140));
            p.drawText(x + 1, y + 1, line);
        }
        p.setPen(colour);
        p.drawText(x, y, line);
        y += metrics.lineSpacing();
    }
}

} // namespace

QSize buttonFaceSize(int entry)
{
    const FaceSpec face = faceSpec(entry);
    return {face.width, face.height};
}

// The range must stay in step with faceSpec and with drawButtonFace, which subtracts 74 to get the
// frame number.
bool isRearDischargePicture(int entry)
{
    return entry >= 74 && entry <= 77;
}

// Runs the same fit as drawButtonFace, with the same box, height limit and weight; changing one of
// them in a single place would make the answer wrong. The picture entries ignore their label, so
// any label passes.
bool buttonLabelFits(int entry, const QString& label)
{
    if (isRearDischargePicture(entry))
        return true;
    const FaceSpec face = faceSpec(entry);
    return fitText(label, labelBox(face).size(), labelMaxHeight(face), 700).fits;
}

// The 20 px and weight 700 must match the title call in drawWarningPicture.
bool warningTitleFits(const QString& title)
{
    return fitText(title, kWarningTitleBox.size(), 20, 700).fits;
}

QImage drawButtonFace(int entry, const QString& label)
{
    // Entries 74 to 77 become frames 0 to 3 and the label is not used.
    if (isRearDischargePicture(entry))
        return drawRearDischarge(entry - 74);
    const FaceSpec face = faceSpec(entry);
    QImage image(face.width, face.height, QImage::Format_RGB32);
    // A new QImage has undefined pixels, and the corners outside the rounded outline are never
    // painted, so they keep this black.
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Colours colours = themeColours(face.theme);
    // Two flat tones rather than a gradient: the faces stay within a 256-colour palette.
    const QRectF body(1, 1, face.width - 2, face.height - 2);
    QPainterPath outline;
    outline.addRoundedRect(body, 5, 5);
    p.setPen(Qt::NoPen);
    p.setBrush(colours.bottom);
    p.drawPath(outline);
    // The whole key is already filled with the bottom tone; painting it again under a clip to the
    // upper half gives the second tone with the same rounded corners. The clip has to be gone
    // before the border is drawn, or only the upper half would get one.
    p.save();
    p.setClipRect(QRectF(0, 0, face.width, face.height / 2.0));
    p.setBrush(colours.top);
    p.drawPath(outline);
    p.restore();
    // Without this the border call would fill the key again with the brush in force.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colours.bottom.darker(170), 1.5));
    p.drawPath(outline);
    // A light rim along the top edge reads as a raised key on the panel.
    p.setPen(QPen(colours.top.lighter(135), 1));
    // Stops 6 pixels short of either side to stay off the rounded corners, whose radius is 5.
    p.drawLine(QPointF(6, 2.5), QPointF(face.width - 6, 2.5));

    QRect textBox = labelBox(face);
    if (face.theme == Theme::Graph) {
        // The bar covers x 5 to 12, and the label box of a graph face starts at 16.
        p.setPen(Qt::NoPen);
        p.setBrush(traceColour(entry));
        p.drawRoundedRect(QRectF(5, 6, 7, face.height - 12), 2, 2);
    } else if (face.theme == Theme::Help) {
        // On the 50 pixel high help face the circle is 36 wide, spans x 8 to 44 and holds a
        // question mark of 30 px. labelBox relies on this width, so change both together.
        const int d = face.height - 14;
        const QRectF circle(8, 7, d, d);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(Qt::white);
        p.drawEllipse(circle);
        p.setFont(faceFont(d - 6, 900));
        p.setPen(Qt::black);
        p.drawText(circle, Qt::AlignCenter, QStringLiteral("?"));
    }
    const FittedText fitted = fitText(label, textBox.size(), labelMaxHeight(face), 700);
    // The dark shadow lifts white text off the coloured key; behind black text it would only blur
    // the letters, so there it is left out.
    drawLines(p, fitted, textBox, colours.textColour, colours.textColour == Qt::white);
    return image;
}

namespace {

// Everything scales with size: at 220 the tip is 121 above centre, the base 99 below it and 264
// wide.
void drawWarningSign(QPainter& p, const QPointF& centre, double size)
{
    QPainterPath triangle;
    triangle.moveTo(centre.x(), centre.y() - size * 0.55);
    triangle.lineTo(centre.x() + size * 0.6, centre.y() + size * 0.45);
    triangle.lineTo(centre.x() - size * 0.6, centre.y() + size * 0.45);
    triangle.closeSubpath();
    p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xFF, 0xD0, 0x00));
    p.drawPath(triangle);
    // The exclamation mark takes its black from the pen set for the outline, as drawText paints
    // with the pen.
    p.setFont(faceFont(static_cast<int>(size * 0.6), 900));
    p.drawText(QRectF(centre.x() - size / 2, centre.y() - size * 0.3, size, size * 0.75), Qt::AlignCenter,
               QStringLiteral("!"));
}

// r is half the side of the square the cross spans; the thick pen with round caps adds about 5
// pixels around it. Call it after the thing it crosses out.
void drawCross(QPainter& p, const QPointF& c, double r)
{
    p.setPen(QPen(QColor(0xD0, 0, 0), 10, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
    p.drawLine(QPointF(c.x() + r, c.y() - r), QPointF(c.x() - r, c.y() + r));
}

// base is the lower tip and h the full height. One curve climbs the left side and its mirror image
// comes down the right, so the outline closes at base.
void drawFlame(QPainter& p, const QPointF& base, double h, const QColor& outer, const QColor& inner)
{
    QPainterPath flame;
    flame.moveTo(base);
    flame.cubicTo(base.x() - h * 0.45, base.y() - h * 0.3, base.x() - h * 0.1, base.y() - h * 0.7,
                  base.x(), base.y() - h);
    flame.cubicTo(base.x() + h * 0.1, base.y() - h * 0.7, base.x() + h * 0.45, base.y() - h * 0.3, base.x(),
                  base.y());
    p.setPen(Qt::NoPen);
    p.setBrush(outer);
    p.drawPath(flame);
    // Shrinks the outline around base and not around the picture's origin: QTransform applies the
    // last step first, so a point is moved to base, scaled, and moved back. Both flames share the
    // foot, and the inner one of a 150 pixel flame is 82.5 high.
    QTransform t;
    t.translate(base.x(), base.y());
    t.scale(0.55, 0.55);
    t.translate(-base.x(), -base.y());
    p.setBrush(inner);
    p.drawPath(t.map(flame));
}

// Only the centre of area is used; the parts keep their fixed size however large the area is.
void drawBurner(QPainter& p, const QRectF& area, bool lit)
{
    const QPointF c = area.center();
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0x70, 0x70, 0x78));
    p.drawRect(QRectF(c.x() - 110, c.y() + 60, 220, 30)); // burner manifold
    p.setBrush(QColor(0x90, 0x90, 0x98));
    p.drawRect(QRectF(c.x() - 200, c.y() + 68, 90, 14)); // gas pipe
    p.drawRect(QRectF(c.x() - 170, c.y() + 55, 30, 40)); // valve
    if (lit)
        drawFlame(p, QPointF(c.x(), c.y() + 58), 150, QColor(0xFF, 0x80, 0x10), QColor(0xFF, 0xE0, 0x40));
}

// level runs from 0 to 1, from just above the tube's lower end to near its top. c is the middle of
// the drawing's upper part, with the bulb reaching 129 pixels below it.
void drawThermometer(QPainter& p, const QPointF& c, double level, const QColor& fill)
{
    const QRectF tube(c.x() - 18, c.y() - 120, 36, 200);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(tube, 18, 18);
    p.setBrush(fill);
    p.drawEllipse(QPointF(c.x(), c.y() + 95), 34, 34);
    // The tube is 200 high, so the liquid ends 10 + 170 * level above its bottom. The limit mark
    // lies 165 above it: 0.95 gives 171.5 and passes the mark, 0.9 gives 163 and stops just short,
    // 0.12 gives 30.4.
    const double top = tube.bottom() - 10 - (tube.height() - 30) * level;
    p.setPen(Qt::NoPen);
    // The extra 10 pixels run down into the bulb so that liquid and bulb join, and the missing pen
    // keeps a line from showing between them.
    p.drawRect(QRectF(c.x() - 9, top, 18, tube.bottom() - top + 10));
    p.setPen(QPen(Qt::black, 2));
    // Nine ticks, 20 pixels apart, with the even ones longer.
    for (int i = 0; i <= 8; ++i) {
        const double y = tube.bottom() - 20 - i * 20;
        p.drawLine(QPointF(tube.right() + 4, y), QPointF(tube.right() + (i % 2 ? 12 : 20), y));
    }
    p.setPen(QPen(QColor(0xD0, 0, 0), 4));
    p.drawLine(QPointF(tube.left() - 30, tube.top() + 35), QPointF(tube.right() + 30, tube.top() + 35));
}

void drawFan(QPainter& p, const QPointF& c, double r)
{
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0xD8, 0xE0, 0xF0));
    p.drawEllipse(c, r, r);
    p.setBrush(QColor(0x30, 0x60, 0xC0));
    // save and restore around each blade keep the shifts and turns from adding up; every blade
    // starts from the untouched coordinates and is turned by 20, 110, 200 or 290 degrees.
    for (int i = 0; i < 4; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 90 + 20);
        p.drawEllipse(QRectF(-r * 0.18, -r * 0.9, r * 0.36, r * 0.8));
        p.restore();
    }
    // The hub comes last because it covers the inner ends of the blades, which begin at 0.1 r
    // while the hub reaches 0.12 r.
    p.setBrush(Qt::black);
    p.drawEllipse(c, r * 0.12, r * 0.12);
}

void drawArrow(QPainter& p, const QPointF& from, const QPointF& to, const QColor& colour)
{
    p.setPen(QPen(colour, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::hypot(d.x(), d.y());
    // Points closer than a pixel give no usable direction, and equal points would divide by zero
    // below, so just the line is drawn.
    if (len < 1)
        return;
    // u points along the arrow and n across it. The head's tip lies 6 pixels beyond to, its base
    // 18 behind and 11 to either side. From (0, 0) to (160, 0) that puts the tip at x 166 and the
    // base at 142.
    const QPointF u = d / len, n(-u.y(), u.x());
    QPolygonF head({to + u * 6, to - u * 18 + n * 11, to - u * 18 - n * 11});
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(head);
}

// Needs 110 pixels left of c, 130 right, 60 below and 120 above, the last for the bolt that stands
// out over the housing.
void drawMotor(QPainter& p, const QPointF& c)
{
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0x50, 0x70, 0x90));
    p.drawRoundedRect(QRectF(c.x() - 110, c.y() - 60, 170, 120), 14, 14);
    p.setBrush(QColor(0x80, 0x80, 0x88));
    p.drawRect(QRectF(c.x() + 60, c.y() - 12, 70, 24)); // shaft
    p.setPen(QPen(QColor(0x30, 0x40, 0x50), 3));
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(c.x() - 90 + i * 30, c.y() - 50), QPointF(c.x() - 90 + i * 30, c.y() + 50));
    // Overload: a red lightning bolt over the motor.
    QPolygonF bolt({QPointF(c.x() - 10, c.y() - 120), QPointF(c.x() - 45, c.y() - 30), QPointF(c.x() - 15, c.y() - 30),
                    QPointF(c.x() - 40, c.y() + 40), QPointF(c.x() + 25, c.y() - 50), QPointF(c.x() - 5, c.y() - 50),
                    QPointF(c.x() + 20, c.y() - 120)});
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(QColor(0xFF, 0x30, 0x10));
    p.drawPolygon(bolt);
}

// fill is the share of the column filled with grain, 0 to 1. Only the width of the column is
// fixed; its height follows the area.
void drawColumn(QPainter& p, const QRectF& area, double fill)
{
    const QRectF column(area.center().x() - 70, area.top() + 10, 140, area.height() - 30);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0xE8, 0xE8, 0xE8));
    p.drawRect(column);
    // In the usual area of height 310 the column is 280 high, so 0.08 leaves a layer of about 22
    // pixels and 0.8 fills 224.
    const double top = column.bottom() - column.height() * fill;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xE0, 0xB0, 0x30));
    p.drawRect(QRectF(column.left() + 2, top, column.width() - 4, column.bottom() - top - 2));
    // Drawn after the grain so that the dashes run across the full and the empty part alike.
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1, Qt::DashLine));
    for (double y = column.top() + 15; y < column.bottom(); y += 15)
        p.drawLine(QPointF(column.left(), y), QPointF(column.right(), y));
}

void drawSensor(QPainter& p, const QPointF& c)
{
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0xB0, 0xB0, 0xB8));
    p.drawRect(QRectF(c.x() - 150, c.y() - 8, 150, 16)); // probe
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.drawRect(QRectF(c.x(), c.y() - 20, 40, 40)); // head
    p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 5));
    p.drawLine(QPointF(c.x() + 40, c.y() - 8), QPointF(c.x() + 100, c.y() - 8));
    p.drawLine(QPointF(c.x() + 130, c.y() - 8), QPointF(c.x() + 190, c.y() - 8));
    p.setPen(QPen(QColor(0x20, 0x20, 0xC0), 5));
    p.drawLine(QPointF(c.x() + 40, c.y() + 8), QPointF(c.x() + 100, c.y() + 8));
    p.drawLine(QPointF(c.x() + 130, c.y() + 8), QPointF(c.x() + 190, c.y() + 8));
    // The break in the wires.
    p.setPen(QPen(QColor(0xFF, 0xA0, 0), 3));
    // The wires stop at 100 and go on at 130; the three slanted strokes lie between 105 and 128
    // and so stay in the gap.
    for (int i = 0; i < 3; ++i)
        p.drawLine(QPointF(c.x() + 105 + i * 8, c.y() - 25), QPointF(c.x() + 112 + i * 8, c.y() + 25));
}

void drawNodes(QPainter& p, const QRectF& area)
{
    const double y = area.center().y();
    const double xs[] = {area.left() + 60, area.center().x(), area.right() - 60};
    // The lines go first, as their outer ends run to the middle of the first and last box and are
    // hidden by the boxes. At the middle box they stop 15 pixels short.
    p.setPen(QPen(QColor(0x00, 0x80, 0x00), 8));
    p.drawLine(QPointF(xs[0], y), QPointF(xs[1] - 60, y));
    p.setPen(QPen(QColor(0x00, 0x80, 0x00), 8, Qt::DotLine));
    p.drawLine(QPointF(xs[1] + 60, y), QPointF(xs[2], y));
    // Index 2 is the node that does not answer: grey box, dark lamp, a dotted line leading to it
    // and the cross on top.
    for (int i = 0; i < 3; ++i) {
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(i == 2 ? QColor(0xC0, 0xC0, 0xC0) : QColor(0x20, 0x60, 0x20));
        p.drawRect(QRectF(xs[i] - 45, y - 55, 90, 110));
        p.setBrush(i == 2 ? QColor(0x60, 0x60, 0x60) : QColor(0x40, 0xFF, 0x40));
        p.drawEllipse(QPointF(xs[i], y - 30), 8, 8);
    }
    drawCross(p, QPointF(xs[2], y), 40);
}

void drawSwitch(QPainter& p, const QPointF& c)
{
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawEllipse(c, 70, 70);
    p.setBrush(QColor(0xE0, 0xE0, 0xE0));
    // The knob is drawn upright around the origin and turned 35 degrees to the left, towards OFF.
    // The restore puts the words that follow back on level coordinates.
    p.save();
    p.translate(c);
    p.rotate(-35);
    p.drawRoundedRect(QRectF(-16, -75, 32, 110), 10, 10);
    p.restore();
    p.setFont(faceFont(18, 700));
    p.setPen(Qt::black);
    p.drawText(QRectF(c.x() - 140, c.y() - 110, 80, 30), Qt::AlignCenter, QStringLiteral("OFF"));
    p.drawText(QRectF(c.x() - 40, c.y() - 130, 80, 30), Qt::AlignCenter, QStringLiteral("ON"));
    p.drawText(QRectF(c.x() + 60, c.y() - 110, 90, 30), Qt::AlignCenter, QStringLiteral("AUTO"));
}

void drawDroplet(QPainter& p, const QPointF& c)
{
    QPainterPath drop;
    drop.moveTo(c.x(), c.y() - 100);
    drop.cubicTo(c.x() + 40, c.y() - 40, c.x() + 70, c.y(), c.x() + 70, c.y() + 30);
    // The half circle runs clockwise below the drop from its right to its left side. Its box is
    // centred on c.y + 30 with radius 70, so it starts just where the first curve ends; otherwise
    // arcTo would add a straight piece.
    drop.arcTo(QRectF(c.x() - 70, c.y() - 40, 140, 140), 0, -180);
    drop.cubicTo(c.x() - 70, c.y(), c.x() - 40, c.y() - 40, c.x(), c.y() - 100);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0x40, 0x90, 0xE0));
    p.drawPath(drop);
    p.setFont(faceFont(44, 900));
    p.setPen(Qt::white);
    p.drawText(QRectF(c.x() - 60, c.y() - 10, 120, 70), Qt::AlignCenter, QStringLiteral("%"));
}

void drawAuger(QPainter& p, const QRectF& area)
{
    const QRectF tube(area.left() + 30, area.top() + 40, area.width() - 60, 60);
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0xC8, 0xC8, 0xC8));
    p.drawRect(tube);
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 4));
    for (double x = tube.left() + 10; x < tube.right() - 10; x += 30)
        p.drawLine(QPointF(x, tube.bottom() - 4), QPointF(x + 22, tube.top() + 4));
    // The bolt of drawMotor rises 120 pixels, so 130 below the tube leaves 10 pixels between them.
    drawMotor(p, QPointF(area.center().x(), tube.bottom() + 130));
}

void drawPower(QPainter& p, const QPointF& c)
{
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    p.drawRoundedRect(QRectF(c.x() - 60, c.y() - 40, 120, 100), 12, 12);
    p.setBrush(QColor(0xC0, 0xA0, 0x40));
    p.drawRect(QRectF(c.x() - 35, c.y() - 90, 16, 50));
    p.drawRect(QRectF(c.x() + 19, c.y() - 90, 16, 50));
    p.setPen(QPen(Qt::black, 10));
    p.drawLine(QPointF(c.x(), c.y() + 60), QPointF(c.x(), c.y() + 120));
}

// Fits and paints in one step, without shadow; a text that does not fit is still drawn, at 8 px.
void drawWrapped(QPainter& p, const QString& textIn, const QRect& box, int maxPx, int weight, const QColor& colour)
{
    const FittedText fitted = fitText(textIn, box.size(), maxPx, weight);
    drawLines(p, fitted, box, colour, false);
}

} // namespace

// kind is compared exactly, with case. In each branch the later calls paint over the earlier ones,
// which is why crosses come last.
QImage drawWarningPicture(const QString& kind, const QString& code, const QString& title)
{
    QImage image(kWarningPictureWidth, kWarningPictureHeight, QImage::Format_RGB32);
    image.fill(QColor(0xF4, 0xF4, 0xF0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Title band: the code and the warning text in the language of the folder.
    p.fillRect(QRect(0, 0, kWarningPictureWidth, 70), QColor(0xA0, 0x10, 0x10));
    p.setFont(faceFont(14, 700));
    p.setPen(QColor(0xFF, 0xE0, 0xE0));
    p.drawText(QRect(8, 4, 100, 18), Qt::AlignLeft | Qt::AlignTop, code);
    drawWrapped(p, title, kWarningTitleBox, 20, 700, Qt::white);

    // The drawing area is 500 x 310 below the title band with its centre at (250, 235); the
    // offsets in the branches are tuned to these numbers.
    const QRectF area(0, 80, kWarningPictureWidth, kWarningPictureHeight - 90);
    const QPointF c = area.center();
    if (kind == QLatin1String("flame")) {
        drawBurner(p, area, true);
        drawCross(p, QPointF(c.x(), c.y() - 20), 60);
    } else if (kind == QLatin1String("highlimit")) {
        drawThermometer(p, QPointF(c.x() - 90, c.y()), 0.95, QColor(0xE0, 0x10, 0x10));
        // drawBurner looks only at the centre, so this rectangle just means a burner at c.x + 110,
        // beside the thermometer.
        drawBurner(p, QRectF(c.x() - 40, area.top(), 300, area.height()), true);
    } else if (kind == QLatin1String("lowtemp")) {
        drawThermometer(p, QPointF(c.x(), c.y()), 0.12, QColor(0x20, 0x60, 0xE0));
    } else if (kind == QLatin1String("graintemp")) {
        drawColumn(p, QRectF(c.x() - 230, area.top(), 300, area.height()), 0.8);
        drawThermometer(p, QPointF(c.x() + 120, c.y()), 0.9, QColor(0xE0, 0x10, 0x10));
    } else if (kind == QLatin1String("airswitch")) {
        drawFan(p, QPointF(c.x() - 90, c.y()), 100);
        drawArrow(p, QPointF(c.x() + 30, c.y()), QPointF(c.x() + 190, c.y()), QColor(0x40, 0x90, 0xE0));
        // The arrow runs from 30 to 190, so 110 sets the cross on its middle.
        drawCross(p, QPointF(c.x() + 110, c.y()), 40);
    } else if (kind == QLatin1String("fan")) {
        drawFan(p, c, 110);
        drawCross(p, c, 70);
    } else if (kind == QLatin1String("sensor")) {
        drawSensor(p, QPointF(c.x() - 20, c.y()));
    } else if (kind == QLatin1String("motor")) {
        drawMotor(p, QPointF(c.x() - 20, c.y() + 40));
    } else if (kind == QLatin1String("grain")) {
        drawColumn(p, area, 0.08);
        drawArrow(p, QPointF(c.x(), area.top() - 5), QPointF(c.x(), area.top() + 80), QColor(0xC0, 0x80, 0x10));
    } else if (kind == QLatin1String("auger")) {
        drawAuger(p, area);
    } else if (kind == QLatin1String("node")) {
        drawNodes(p, area);
    } else if (kind == QLatin1String("switch")) {
        drawSwitch(p, QPointF(c.x(), c.y() + 30));
    } else if (kind == QLatin1String("moisture")) {
        drawDroplet(p, c);
    } else if (kind == QLatin1String("power")) {
        drawPower(p, c);
        drawCross(p, QPointF(c.x() + 120, c.y()), 40);
    } else {
        drawWarningSign(p, c, 220);
    }
    return image;
}

QImage drawRearDischarge(int frame)
{
    // A frame outside the range shows the nearest valid picture: -1 becomes 0 and 9 becomes 3.
    frame = std::clamp(frame, 0, 3);
    QImage image(kWarningPictureWidth, kWarningPictureHeight, QImage::Format_RGB32);
    image.fill(QColor(0xDC, 0xE8, 0xF4));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor grain(0xE0, 0xB0, 0x30);
    // What stays: the last column, the auger under the hopper and the warning sign.
    // Everything that changes from frame to frame lies in kRearDischargeStrip, the
    // part of the picture that the help dialog repaints for the animation.
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0xB8, 0xB8, 0xC0));
    p.drawRect(QRectF(20, 20, 110, 250));
    p.setBrush(QColor(0xA0, 0xA0, 0xA8));
    p.drawRect(QRectF(150, 300, 330, 40));
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 4));
    for (int x = 160; x + 18 < 476; x += 28)
        p.drawLine(QPointF(x, 336), QPointF(x + 18, 304));
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(265, 140), QPointF(265, 300)); // spout from the hopper to the auger
    drawWarningSign(p, QPointF(75, 340), 70);

    const QRectF strip(kRearDischargeStrip);
    // From here on no pixel outside the strip can change, so parts that depend on frame belong
    // below this line and fixed parts outside the strip above it.
    p.setClipRect(strip);
    // The hopper, grain rising in it frame by frame until it reaches the level sensor.
    const QPolygonF hopper({QPointF(150, 30), QPointF(330, 30), QPointF(290, 140), QPointF(240, 140)});
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(QColor(0xE8, 0xE8, 0xE8));
    p.drawPolygon(hopper);
    // The surface rises 24 pixels a frame: y 116, 92, 68, 44. The sensor's probe is at y 57, so
    // the grain passes it in frame 3 alone, the frame in which the sensor turns red.
    const double level = 140 - 24.0 * (frame + 1);
    // The rectangle is wider than the hopper; cutting it with the hopper's shape makes the grain
    // follow the sloping walls.
    QPainterPath inside;
    inside.addPolygon(hopper);
    QPainterPath below;
    below.addRect(QRectF(140, level, 200, 140 - level));
    p.setPen(Qt::NoPen);
    p.setBrush(grain);
    p.drawPath(inside.intersected(below));
    // Grain falling from the column into the hopper.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(170 + 10 * ((i + frame) % 3), 36 + 14 * i), 4, 4);
    // Level sensor near the top of the hopper: red once the grain reaches it.
    p.setPen(QPen(Qt::black, 3));
    p.setBrush(frame == 3 ? QColor(0xFF, 0x20, 0x20) : QColor(0x30, 0xC0, 0x30));
    p.drawRect(QRectF(340, 44, 40, 26));
    // The probe ends at x 320, where the slanting hopper wall is at this height.
    p.drawLine(QPointF(340, 57), QPointF(320, 57));
    p.setFont(faceFont(18, 700));
    p.setPen(Qt::black);
    p.drawText(QRect(300, 110, 85, 30), Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 / 4").arg(frame + 1));
    return image;
}

} // namespace card
