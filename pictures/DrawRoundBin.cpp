// The round bin dryer: a corrugated bin under its cone roof against the sky, filled by
// a spout at the peak, with the fan/heater unit in front of its base and the wet
// hopper and unload auger in the pit below ground.
#include "pictures/Drawing.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pictures::draw {

namespace {

constexpr double kBinLeft = 22, kBinRight = 128, kEave = 100, kGround = 292;
const QColor kSoil{0x6E, 0x52, 0x37};
const QColor kConcrete{0x8C, 0x8C, 0x86};
const QColor kChamber{0x1C, 0x1E, 0x22};

void fillPipe(QPainter& p)
{
    // Inclined fill pipe coming in from the upper left to the spout head.
    p.setPen(QPen(colour::outline, 9, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(-4, 2), QPointF(72, 36));
    p.setPen(QPen(colour::steel, 7, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(-4, 2), QPointF(72, 36));
    p.setPen(QPen(colour::steelLight, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(-4, 0), QPointF(72, 34));
}

QImage renderBackground()
{
    QImage img(150, 360, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Sky.
    QLinearGradient sky(0, 0, 0, kGround);
    sky.setColorAt(0, QColor(0x4E, 0x8E, 0xD2));
    sky.setColorAt(1, QColor(0xCC, 0xE4, 0xF6));
    p.fillRect(QRectF(0, 0, 150, kGround), sky);
    // A cloud.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(98, 14, 24, 12));
    p.drawEllipse(QRectF(110, 9, 22, 14));
    p.drawEllipse(QRectF(122, 15, 22, 11));
    // Ground: grass line, soil cut away to show the pit.
    p.fillRect(QRectF(0, kGround, 150, 6), QColor(0x5A, 0x8C, 0x34));
    p.fillRect(QRectF(0, kGround + 6, 150, 360 - kGround - 6), kSoil);
    p.setBrush(kSoil.darker(125));
    for (int i = 0; i < 40; ++i) {
        const double x = (i * 37) % 150;
        const double y = kGround + 10 + (i * 23) % 60;
        p.drawEllipse(QRectF(x, y, 2, 1.4));
    }
    // Concrete pit for the hopper and the unload tunnel.
    p.fillRect(QRectF(50, kGround + 6, 48, 36), kConcrete);
    p.fillRect(QRectF(60, 322, 90, 24), kConcrete);
    p.fillRect(QRectF(53, 304, 42, 22), kConcrete.darker(160));
    p.fillRect(QRectF(63, 325, 87, 18), kConcrete.darker(160));

    // Bin wall, corrugated.
    p.setBrush(cylinderGradient(kBinLeft, kBinRight, QColor(0xBE, 0xC4, 0xCA)));
    p.drawRect(QRectF(kBinLeft, kEave, kBinRight - kBinLeft, kGround - kEave + 2));
    p.setPen(QPen(QColor(0, 0, 0, 38), 1));
    for (double x = kBinLeft + 3; x < kBinRight; x += 4)
        p.drawLine(QPointF(x, kEave), QPointF(x, kGround + 2));
    p.setPen(QPen(QColor(0, 0, 0, 70), 1));
    for (double y = kEave + 24; y < kGround; y += 24)
        p.drawLine(QPointF(kBinLeft, y), QPointF(kBinRight, y));
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(kBinLeft, kEave, kBinRight - kBinLeft, kGround - kEave + 2));
    // Concrete foundation.
    p.fillRect(QRectF(kBinLeft - 4, kGround, kBinRight - kBinLeft + 8, 5), kConcrete);

    // Cone roof with ribs and the fill opening at the peak.
    QPainterPath roof;
    roof.moveTo(kBinLeft - 6, kEave + 1);
    roof.lineTo(66, 56);
    roof.lineTo(84, 56);
    roof.lineTo(kBinRight + 6, kEave + 1);
    roof.closeSubpath();
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(cylinderGradient(kBinLeft, kBinRight, QColor(0xB4, 0xBA, 0xC0)));
    p.drawPath(roof);
    p.setPen(QPen(QColor(0, 0, 0, 55), 0.8));
    for (int i = 1; i < 8; ++i) {
        const double t = i / 8.0;
        p.drawLine(QPointF(kBinLeft - 6 + (kBinRight - kBinLeft + 12) * t, kEave), QPointF(66 + 18 * t, 56));
    }
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(colour::steelLight);
    p.drawRect(QRectF(67.5, 49.5, 15, 7));
    // Lamp mast on the roof.
    p.setPen(QPen(colour::steelDark, 1.2));
    p.drawLine(QPointF(121.5, 89), QPointF(121.5, 95));

    fillPipe(p);

    // Fan/heater unit in front of the base: burner window above, fan below,
    // transition duct into the plenum.
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(QColor(0x3C, 0x5E, 0x8A));
    p.drawRect(QRectF(44.5, 166.5, 60, 100));
    p.setBrush(QColor(0x2E, 0x4A, 0x70));
    p.drawRect(QRectF(104.5, 190.5, 12, 50));
    p.fillRect(QRectF(52, 175, 42, 42), kChamber);
    p.setPen(QPen(QColor(255, 255, 255, 60), 1));
    p.drawLine(QPointF(45, 224.5), QPointF(104, 224.5));
    // Sump in the floor feeding the hopper.
    p.setPen(Qt::NoPen);
    p.setBrush(colour::steelDark);
    p.drawRect(QRectF(68, kGround + 2, 12, 12));
    p.end();
    return img;
}

QImage tileBackground(QRect area)
{
    return roundBinBackground().copy(area);
}

} // namespace

const QImage& roundBinBackground()
{
    static const QImage img = renderBackground();
    return img;
}

void binFlame(QPainter& p, QSize size, int frame)
{
    p.fillRect(QRect(QPoint(0, 0), size), kChamber);
    p.setRenderHint(QPainter::Antialiasing, true);
    QRadialGradient glow(QPointF(size.width() / 2.0, size.height() * 0.8), size.width() * 0.7);
    glow.setColorAt(0, QColor(0xFF, 0x8A, 0x10, 160));
    glow.setColorAt(1, QColor(0x30, 0x08, 0x00, 0));
    p.fillRect(QRect(QPoint(0, 0), size), glow);
    flame(p, QRectF(4, 3, size.width() - 8, size.height() - 6), 1.0, frame);
}

void binFanHousing(QPainter& p, QSize size, int frame)
{
    const double w = size.width();
    const double h = size.height();
    p.drawImage(0, 0, tileBackground(QRect(51, 232, 46, 28)));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Round fan housing seen from the front, with an intake grille and turning blades.
    const QPointF c(w / 2.0, h / 2.0);
    const double r = h / 2.0 - 1;
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(colour::steel);
    p.drawRect(QRectF(2.5, 2.5, w - 5, h - 5));
    p.setBrush(QColor(0x18, 0x1B, 0x20));
    p.drawEllipse(c, r, r);
    const int f = ((frame % 3) + 3) % 3;
    p.setPen(QPen(QColor(0x2C, 0x82, 0xE8), 3, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 3; ++i) {
        const double a = (40.0 * f + 120.0 * i) * 3.14159265358979 / 180.0;
        p.drawLine(c, c + QPointF(std::cos(a) * r * 0.85, std::sin(a) * r * 0.85));
    }
    p.setPen(QPen(colour::steelLight, 0.8));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r * 0.55, r * 0.55);
    p.drawEllipse(c, r, r);
    p.setBrush(colour::steelLight);
    p.drawEllipse(c, 2.5, 2.5);
}

void binFillSpout(QPainter& p, QSize size, int frame)
{
    p.drawImage(0, 0, tileBackground(QRect(43, 10, 43, 40)));
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(-43, -10);
    // Drop chute from the pipe's end into the roof opening, grain falling inside.
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(colour::steelLight);
    p.drawRect(QRectF(69.5, 31.5, 11, 18));
    p.setBrush(QColor(0x2A, 0x2E, 0x33));
    p.drawRect(QRectF(71.5, 33.5, 7, 16));
    const int f = ((frame % 3) + 3) % 3;
    p.setPen(Qt::NoPen);
    p.setBrush(colour::grain);
    // Kernels three pixels apart move one pixel a frame: the stream flows seamlessly.
    for (int i = 0; i < 5; ++i) {
        const double y = 33 + std::fmod(i * 3.0 + f, 15.0);
        const double x = 72.5 + ((i + f) % 3) * 2.0;
        p.drawEllipse(QRectF(x, y, 1.8, 2.2));
    }
    // The pipe itself, over the chute head.
    fillPipe(p);
}

void binHopper(QPainter& p, QSize size, int frame)
{
    const double w = size.width();
    const double h = size.height();
    p.fillRect(QRect(QPoint(0, 0), size), kConcrete.darker(160));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Funnel.
    QPainterPath funnel;
    funnel.moveTo(1, 1);
    funnel.lineTo(w - 1, 1);
    funnel.lineTo(w * 0.62, h - 1);
    funnel.lineTo(w * 0.38, h - 1);
    funnel.closeSubpath();
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(colour::steelDark);
    p.drawPath(funnel);
    // Grain settling in: the heap rises and falls back over the three frames.
    const int f = ((frame % 3) + 3) % 3;
    const double level = h - 3 - f * 3.5;
    p.save();
    p.setClipPath(funnel);
    QPainterPath heap;
    heap.moveTo(0, h);
    heap.lineTo(0, level + 4);
    heap.quadTo(w / 2, level - 4, w, level + 4);
    heap.lineTo(w, h);
    heap.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(colour::grain);
    p.drawPath(heap);
    p.setBrush(colour::grainDark);
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QRectF(w * 0.3 + ((i * 7 + f * 5) % 14), level + 1 + (i % 3) * 2.5, 1.6, 1.4));
    p.restore();
    // Falling kernels from the sump.
    p.setBrush(colour::grain);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(w / 2 - 1 + (f - 1), 1 + f * 2, 2, 2));
}

void binUnloadAuger(QPainter& p, QSize size, int frame)
{
    const double w = size.width();
    const double h = size.height();
    p.fillRect(QRect(QPoint(0, 0), size), kConcrete.darker(160));
    p.setRenderHint(QPainter::Antialiasing, true);
    // Tube cut open to show the flighting and the grain it carries to the right.
    const QRectF tube(1, 2, w - 2, h - 4);
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(QColor(0x30, 0x34, 0x3A));
    p.drawRect(tube);
    const int f = ((frame % 3) + 3) % 3;
    const double pitch = 9.0;
    const double shift = f * pitch / 3.0;
    p.setPen(Qt::NoPen);
    p.setBrush(colour::grain);
    for (double x = -pitch + shift; x < w; x += pitch)
        p.drawEllipse(QRectF(x + 2, h / 2, 4, h / 2 - 3));
    p.setPen(QPen(colour::steelLight, 1.6));
    for (double x = -pitch + shift; x < w + pitch; x += pitch)
        p.drawLine(QPointF(x, tube.bottom() - 1), QPointF(x + pitch * 0.6, tube.top() + 1));
    p.setPen(QPen(colour::steel, 2));
    p.drawLine(QPointF(1, h / 2), QPointF(w - 1, h / 2));
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(tube);
}

} // namespace pictures::draw
