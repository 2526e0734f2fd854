// The tower dryers: one, two and three modules of perforated columns round a plenum
// face that carries the fan/heaters, a garner with the fill auger on top, a hopper
// with the meter rolls and the unload auger below, on legs.
#include "pictures/Drawing.h"

#include <QPainterPath>

#include <cmath>

namespace pictures::draw {

// The table is built on the first call and lives until the program ends, so the returned reference
// can be kept. The two functions below work the same way.
const TowerGeometry& oneModuleGeometry()
{
    // The values are positional and must follow the member order of TowerGeometry. The axis is the
    // middle of the body, (24 + 155) / 2 = 89.5. With one module no seam is read, so both stay 0.
    static const TowerGeometry g{QSize(180, 315), 89.5, 24, 155, 50, 250, 1, {0, 0},
                                 QRect(75, 10, 29, 29), QRect(75, 267, 29, 29), QRect(55, 257, 17, 17),
                                 QRect(107, 257, 17, 17), 183, true};
    return g;
}

const TowerGeometry& twoModuleGeometry()
{
    // Two modules have one joint, so only the first seam, 200, is used and the second is a filler.
    static const TowerGeometry g{QSize(122, 420), 61, 12, 110, 40, 364, 2, {200, 0},
                                 QRect(48, 12, 19, 19), QRect(52, 380, 19, 19), QRect(34, 368, 12, 12),
                                 QRect(76, 368, 12, 12), 145, true};
    return g;
}

const TowerGeometry& threeModuleGeometry()
{
    static const TowerGeometry g{QSize(86, 420), 43.5, 5, 82, 30, 386, 3, {146, 278},
                                 QRect(35, 5, 15, 15), QRect(37, 395, 15, 15), QRect(27, 388, 9, 9),
                                 QRect(52, 388, 9, 9), 215, false};
    return g;
}

namespace {

// Three strokes lie on top of each other: an outline two pixels wider than the pipe, the steel,
// and a thin highlight. The highlight is shifted only vertically, so the effect suits pipes that
// run more or less level. Flat caps leave the ends without an outline.
void pipe(QPainter& p, QPointF a, QPointF b, double width)
{
    p.setPen(QPen(colour::outline, width + 2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
    p.setPen(QPen(colour::steel, width, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(a, b);
    p.setPen(QPen(colour::steelLight, std::max(1.0, width * 0.25), Qt::SolidLine, Qt::FlatCap));
    const double off = width * 0.22;
    p.drawLine(a - QPointF(0, off), b - QPointF(0, off));
}

// Odd rows are shifted by half a step to stagger the holes: with step 4 and a left edge of 24,
// even rows start at 26 and odd rows at 28. The step must be positive or the loops would not end.
void perforatedStrip(QPainter& p, QRectF r, double step)
{
    p.fillRect(r, colour::screen);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::screenHole);
    int row = 0;
    for (double y = r.top() + step / 2; y < r.bottom() - 0.5; y += step, ++row) {
        const double shift = (row % 2) ? step / 2 : 0;
        for (double x = r.left() + step / 2 + shift; x < r.right() - 0.5; x += step)
            p.drawRect(QRectF(x - 0.5, y - 0.5, 1.1, 1.1));
    }
    // Shade the strip like the rest of the round column.
    QLinearGradient g(r.left(), 0, r.right(), 0);
    g.setColorAt(0, QColor(0, 0, 0, 70));
    g.setColorAt(0.5, QColor(255, 255, 255, 25));
    g.setColorAt(1, QColor(0, 0, 0, 70));
    p.fillRect(r, g);
}

} // namespace

// Parts are painted from back to front, so the order of the blocks decides what covers what. Each
// block sets the pen and brush it needs, and the painter's state is not restored at the end.
void tower(QPainter& p, const TowerGeometry& g)
{
    const double w = g.size.width();
    const double h = g.size.height();
    const double L = g.bodyLeft;
    const double R = g.bodyRight;
    const double bw = R - L;
    p.fillRect(QRect(QPoint(0, 0), g.size), Qt::black);
    p.setRenderHint(QPainter::Antialiasing, true);

    // Legs and cross bracing under the hopper.
    const double legW = std::max(3.0, bw * 0.035);
    // The rolls mark the lower end of the hopper, so the bracing starts from them and not from the
    // body.
    const double hopperBottom = g.rollLeft.top() - 1;
    p.setPen(Qt::NoPen);
    p.setBrush(colour::steelDark);
    p.drawRect(QRectF(L + 2, g.bodyBottom, legW, h - g.bodyBottom));
    p.drawRect(QRectF(R - 2 - legW, g.bodyBottom, legW, h - g.bodyBottom));
    p.setPen(QPen(colour::steelDark.darker(130), 1));
    // The braces start 8 pixels below the hopper and end 4 above the ground, so this limit leaves
    // them more than 18 pixels of height. The three geometries have 59, 53 and 33 here.
    if (h - hopperBottom > 30) {
        p.drawLine(QPointF(L + 2 + legW, hopperBottom + 8), QPointF(R - 2 - legW, h - 4));
        p.drawLine(QPointF(R - 2 - legW, hopperBottom + 8), QPointF(L + 2 + legW, h - 4));
    }
    p.setBrush(colour::steelDark.darker(150));
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(L - 1, h - 3, legW + 6, 3));
    p.drawRect(QRectF(R - legW - 5, h - 3, legW + 6, 3));

    // Ladder up the left side.
    if (g.ladder && L >= 10) {
        p.setPen(QPen(colour::steelDark, 1.2));
        // The outer rail stands 9 pixels left of the body, which is why at least 10 pixels of
        // margin are required above.
        const double x1 = L - 9, x2 = L - 3;
        p.drawLine(QPointF(x1, g.bodyTop - 4), QPointF(x1, h - 2));
        p.drawLine(QPointF(x2, g.bodyTop - 4), QPointF(x2, h - 2));
        for (double y = g.bodyTop; y < h - 2; y += 6)
            p.drawLine(QPointF(x1, y), QPointF(x2, y));
    }

    // Fill auger from the right into the garner.
    const QPointF garner(g.axis, g.topWheel.center().y() + 0.5);
    const double fillW = std::max(3.0, g.topWheel.height() * 0.36);
    // The pipe starts beyond the right edge so that its flat end is cut off by the picture. Its
    // inner end disappears under the garner plate painted further down.
    pipe(p, QPointF(w + 2, garner.y() - g.topWheel.height() * 0.32), garner, fillW);

    // Roof from the garner down to the top ring.
    const double roofTop = g.topWheel.bottom() + 2;
    QPainterPath roof;
    roof.moveTo(L - 2, g.bodyTop + 1);
    roof.lineTo(g.axis - g.topWheel.width() * 0.65, roofTop);
    roof.lineTo(g.axis + g.topWheel.width() * 0.65, roofTop);
    roof.lineTo(R + 2, g.bodyTop + 1);
    roof.closeSubpath();
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(cylinderGradient(L, R, colour::steel));
    p.drawPath(roof);
    p.setPen(QPen(QColor(0, 0, 0, 60), 0.8));
    for (int i = 1; i < 6; ++i) {
        const double t = i / 6.0;
        // The same fraction t is taken along the lower and the upper roof edge, so the seams fan
        // out evenly. At t = 0.5 both ends fall on the axis.
        p.drawLine(QPointF(L - 2 + (R - L + 4) * t, g.bodyTop), QPointF(g.axis + (t - 0.5) * g.topWheel.width() * 1.3, roofTop));
    }

    // Garner plate carrying the fill drive.
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(colour::drivePlate);
    // Adding 0.5 to all four sides moves the frame without resizing it, which puts the one-pixel
    // outline on pixel centres and keeps it sharp.
    p.drawRect(QRectF(g.topWheel.adjusted(-3, -3, 3, 3)).adjusted(0.5, 0.5, 0.5, 0.5));

    // Body: perforated grain columns on both sides, plenum face between.
    const double col = std::round(bw * 0.17);
    const QRectF body(L, g.bodyTop, bw, g.bodyBottom - g.bodyTop);
    p.setPen(Qt::NoPen);
    p.setBrush(cylinderGradient(L, R, colour::face));
    p.drawRect(body);
    // Only the one-module body, 131 wide, gets the coarser hole pattern; the others are 98 and 77
    // wide.
    const double step = bw > 100 ? 4 : 3;
    perforatedStrip(p, QRectF(L, g.bodyTop, col, body.height()), step);
    perforatedStrip(p, QRectF(R - col, g.bodyTop, col, body.height()), step);
    // Panel joints of the face.
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    for (double y = g.bodyTop + 20; y < g.bodyBottom - 4; y += 20)
        p.drawLine(QPointF(L + col, y), QPointF(R - col, y));
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.drawLine(QPointF(L + col + 0.5, g.bodyTop), QPointF(L + col + 0.5, g.bodyBottom));
    p.drawLine(QPointF(R - col - 0.5, g.bodyTop), QPointF(R - col - 0.5, g.bodyBottom));
    // Rings: top, bottom and between modules.
    auto ring = [&](double y) {
        p.setPen(Qt::NoPen);
        p.setBrush(cylinderGradient(L, R, colour::steelDark));
        p.drawRect(QRectF(L - 1, y - 1.5, bw + 2, 3));
        p.fillRect(QRectF(L - 1, y - 1.5, bw + 2, 0.8), QColor(255, 255, 255, 70));
    };
    ring(g.bodyTop + 1);
    ring(g.bodyBottom - 1);
    // A tower has one joint fewer than modules. The seams array holds two values, so a fourth
    // module would need a larger array.
    for (int i = 0; i < g.modules - 1; ++i)
        ring(g.seams[i]);
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(body.adjusted(-0.5, -0.5, 0.5, 0.5));

    // Grain temperature probe in the right column.
    const double probeH = std::max(5.0, bw * 0.05);
    p.setPen(QPen(colour::outline, 0.8));
    p.setBrush(colour::steelLight);
    // The width is capped by the space right of the body: 8 pixels on the one-module tower, but
    // 3.5 on the three-module one (86 - 82 - 0.5).
    p.drawRect(QRectF(R, g.sensorY - probeH / 2, std::min(8.0, w - R - 0.5), probeH));
    p.setPen(QPen(colour::steelDark, 1.2));
    p.drawLine(QPointF(R + 8, g.sensorY), QPointF(std::min(w - 1.0, R + 17), g.sensorY));

    // Hopper down to the meter rolls.
    const QRect rolls = g.rollLeft.united(g.rollRight);
    QPainterPath hopper;
    hopper.moveTo(L, g.bodyBottom);
    hopper.lineTo(R, g.bodyBottom);
    hopper.lineTo(rolls.right() + 4, rolls.top());
    hopper.lineTo(rolls.left() - 4, rolls.top());
    hopper.closeSubpath();
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(cylinderGradient(L, R, colour::steelDark));
    p.drawPath(hopper);
    p.setBrush(colour::hopperDark);
    // One dark box spans both rolls and the gap between them, and overlaps the lower edge of the
    // hopper.
    p.drawRect(QRectF(rolls.adjusted(-3, -3, 3, 3)).adjusted(0.5, 0.5, 0.5, 0.5));

    // Unload auger out to the right, with its drive at the bottom.
    const QPointF unload(g.bottomWheel.center().x(), g.bottomWheel.center().y() + 0.5);
    const double unloadW = std::max(3.0, g.bottomWheel.height() * 0.36);
    pipe(p, unload, QPointF(w - 4, unload.y()), unloadW);
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(colour::steel);
    // The first height in the minimum would end the box one pixel above the picture's lower edge,
    // so the drive cannot run out of the picture on a short one.
    p.drawRect(QRectF(w - 8, unload.y() - unloadW / 2, 6, std::min(h - unload.y() + unloadW / 2 - 1, unloadW * 2)));
    p.setBrush(colour::drivePlate);
    // Painted last so that the plate hides the inner end of the unload auger.
    p.drawRect(QRectF(g.bottomWheel.adjusted(-3, -3, 3, 3)).adjusted(0.5, 0.5, 0.5, 0.5));
}

} // namespace pictures::draw
