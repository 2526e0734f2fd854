// Fan/heater icons, wheels, meter rolls, badges, the telephone symbol, lamps, arrows.
#include "pictures/Drawing.h"
#include "pictures/Fonts.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace pictures::draw {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Screen y grows downwards, so angles run clockwise: 0 points right, 90 down and -90 up.
QPointF polar(QPointF c, double radius, double degrees)
{
    const double a = degrees * kPi / 180.0;
    return {c.x() + radius * std::cos(a), c.y() + radius * std::sin(a)};
}

// Draws three equal blades 120 degrees apart, so turning startDegrees by 120 gives the same
// picture. The edge line scales with r but stays at least 0.6 wide to remain visible on small
// icons.
void blades(QPainter& p, QPointF c, double r, double startDegrees, const QColor& fill, const QColor& edge)
{
    p.setPen(QPen(edge, std::max(0.6, r * 0.04)));
    p.setBrush(fill);
    for (int i = 0; i < 3; ++i) {
        const double a = startDegrees + i * 120.0;
        QPainterPath blade;
        // Each blade is rooted between 30 degrees before and after its angle, and its tip leans 6
        // degrees past it, which gives the swept look.
        blade.moveTo(polar(c, r * 0.18, a - 30));
        blade.cubicTo(polar(c, r * 0.55, a - 38), polar(c, r * 0.98, a - 22), polar(c, r * 0.96, a + 6));
        blade.cubicTo(polar(c, r * 0.85, a + 24), polar(c, r * 0.45, a + 22), polar(c, r * 0.18, a + 30));
        blade.closeSubpath();
        p.drawPath(blade);
    }
}

} // namespace

// Shades a standing cylinder: dark at both sides, with the highlight left of the middle. From 22
// to 128 the brightest point lies at 22 + 0.28 * 106, about 51.7. Only x matters, so one gradient
// suits shapes of any height between the same sides.
QLinearGradient cylinderGradient(double left, double right, const QColor& base)
{
    QLinearGradient g(left, 0, right, 0);
    g.setColorAt(0.0, base.darker(150));
    g.setColorAt(0.28, base.lighter(118));
    g.setColorAt(0.45, base.lighter(108));
    g.setColorAt(1.0, base.darker(165));
    return g;
}

// The fire stands on the bottom edge of the box and scale shortens or stretches it upwards. The
// painter is left without a pen and with the blue brush, so callers set their own afterwards.
void flame(QPainter& p, QRectF box, double scale, int frame)
{
    // Three tongues whose heights take turns, so the fire flickers over the frames.
    static const double heights[3][3] = {{1.0, 0.78, 0.88}, {0.84, 0.96, 0.76}, {0.9, 0.8, 1.0}};
    // The second modulo keeps negative frames in range: -1 gives -1, then 2.
    const int f = ((frame % 3) + 3) % 3;
    const double w = box.width();
    const double bottom = box.bottom();
    QPainterPath outer;
    outer.moveTo(box.left() + w * 0.06, bottom);
    const double xs[3] = {0.24, 0.5, 0.76};
    for (int i = 0; i < 3; ++i) {
        // The outer tips sway by 2% of the width, left in frame 0 and right in frame 2, while the
        // middle one stays put.
        const double tipX = box.left() + w * xs[i] + (i == 1 ? 0 : (f - 1) * w * 0.02);
        const double tipY = bottom - box.height() * scale * heights[f][i];
        // Tongues stand 0.26 of the width apart but are 0.4 wide at the base, so neighbours merge
        // into one fire.
        const double baseL = box.left() + w * (xs[i] - 0.2);
        const double baseR = box.left() + w * (xs[i] + 0.2);
        outer.cubicTo(QPointF(baseL, bottom - (bottom - tipY) * 0.45), QPointF(tipX - w * 0.06, tipY + (bottom - tipY) * 0.2),
                      QPointF(tipX, tipY));
        // The tongue ends at 12% of its own height, not on the ground, so the next one rises out
        // of a shallow valley.
        outer.cubicTo(QPointF(tipX + w * 0.05, tipY + (bottom - tipY) * 0.3), QPointF(baseR, bottom - (bottom - tipY) * 0.4),
                      QPointF(baseR - w * 0.04, bottom - (bottom - tipY) * 0.12));
    }
    outer.lineTo(box.left() + w * 0.94, bottom);
    outer.closeSubpath();
    // The colours span the full scaled height, not each tongue's, so only a tongue with height
    // factor 1.0 reaches the deep red at its tip.
    QLinearGradient g(0, bottom, 0, bottom - box.height() * scale);
    g.setColorAt(0.0, QColor(0xFF, 0xF2, 0xB0));
    g.setColorAt(0.3, QColor(0xFF, 0xC8, 0x2E));
    g.setColorAt(0.75, QColor(0xFF, 0x6A, 0x00));
    g.setColorAt(1.0, QColor(0xD8, 0x2A, 0x00));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawPath(outer);
    // Blue root of a gas flame.
    p.setBrush(QColor(0x3A, 0x7B, 0xFF, 200));
    p.drawEllipse(QRectF(box.left() + w * 0.22, bottom - box.height() * 0.1, w * 0.56, box.height() * 0.12));
}

// Painted from back to front, and the order matters: housing, dark opening, fire, blades, hub,
// then the ring that covers the blade tips and the rim of the opening.
void fanHeater(QPainter& p, QSize size, FanState state, int frame)
{
    const double w = size.width();
    const double h = size.height();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRect(QPoint(0, 0), size), colour::outline);
    // Housing.
    QLinearGradient body(0, 0, 0, h);
    body.setColorAt(0, colour::steelLight);
    body.setColorAt(1, colour::steelDark);
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRect(QRectF(1, 1, w - 2, h - 2));
    p.setPen(QPen(colour::outline, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(3.5, 3.5, w - 7, h - 7));
    // Corner bolts.
    const double bolt = std::max(1.5, w * 0.03);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::steelDark.darker(140));
    for (QPointF c : {QPointF(6.5, 6.5), QPointF(w - 6.5, 6.5), QPointF(6.5, h - 6.5), QPointF(w - 6.5, h - 6.5)})
        p.drawEllipse(c, bolt, bolt);

    // The opening sits a little above the middle to leave room for the lamps below it.
    const QPointF c(w / 2.0, h * 0.46);
    const double r = std::min(w, h) * 0.36;
    // Opening.
    QRadialGradient hole(c, r);
    hole.setColorAt(0, QColor(0x10, 0x13, 0x17));
    hole.setColorAt(1, QColor(0x28, 0x2D, 0x33));
    p.setBrush(hole);
    p.drawEllipse(c, r, r);

    const bool fire = state == FanState::highFire || state == FanState::lowFire;
    if (fire) {
        // The clip holds the flame inside the opening; restore() must come before the blades, or
        // the clip would cut the ring and the lamps too.
        p.save();
        QPainterPath clip;
        clip.addEllipse(c, r - 0.5, r - 0.5);
        p.setClipPath(clip);
        if (state == FanState::highFire) {
            QRadialGradient glow(QPointF(c.x(), c.y() + r * 0.5), r * 1.3);
            glow.setColorAt(0, QColor(0xFF, 0x9A, 0x20, 220));
            glow.setColorAt(1, QColor(0x60, 0x10, 0x00, 200));
            p.setBrush(glow);
            p.drawEllipse(c, r, r);
            // High fire fills the whole opening over a glow. Low fire uses a box 1.2 r wide that
            // starts just below the centre, so both stand on the bottom of the opening.
            flame(p, QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r + 1), 1.0, frame);
        } else {
            flame(p, QRectF(c.x() - r * 0.6, c.y() + r * 0.05, r * 1.2, r * 0.95), 0.95, frame);
        }
        p.restore();
    }

    // Blades: white when the fan is off, blue when it runs; the flame glows through.
    const int f = ((frame % 3) + 3) % 3;
    // Three steps of 40 degrees make 120, the distance between blades, so frame 3 looks like frame
    // 0 and the loop has no jump.
    const double start = -90.0 + 40.0 * f;
    if (state == FanState::off)
        blades(p, c, r * 0.94, start, QColor(0xF4, 0xF6, 0xF8), QColor(0x8A, 0x90, 0x96));
    else
        blades(p, c, r * 0.94, start, QColor(0x23, 0x74, 0xE0, fire ? 205 : 255), QColor(0x0D, 0x3C, 0x86));
    // Hub.
    p.setPen(QPen(colour::outline, 0.8));
    p.setBrush(colour::steel);
    // Slightly larger than the blade roots, which lie at about 0.17 r, so it hides where they
    // start.
    p.drawEllipse(c, r * 0.2, r * 0.2);
    // Shroud ring and guard.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour::steelLight, std::max(1.0, r * 0.07)));
    p.drawEllipse(c, r, r);
    // On small icons the guard would only blur the blades. A shorter side of 60 gives r = 21.6 and
    // draws it; 50 gives 18 and does not.
    if (r > 20) {
        p.setPen(QPen(QColor(0x20, 0x20, 0x20, 90), 0.8));
        p.drawEllipse(c, r * 0.66, r * 0.66);
    }
    // State lamps under the opening: green while the fan runs, amber while it fires.
    const double lampR = std::max(1.5, w * 0.035);
    // Halfway between the opening and the lower edge, but at least 7.5 from that edge. At 100 by
    // 120 the opening ends at 91.2, so the lamps sit at 105.6.
    const double lampY = std::min(h - 7.5, c.y() + r + (h - c.y() - r) * 0.5);
    p.setPen(QPen(colour::outline, 0.8));
    // A firing unit counts as running, so both lamps are lit then.
    p.setBrush(state == FanState::off ? QColor(0x2E, 0x3B, 0x2E) : QColor(0x2E, 0xE0, 0x3A));
    p.drawEllipse(QPointF(w * 0.2, lampY), lampR, lampR);
    p.setBrush(fire ? QColor(0xFF, 0xA0, 0x10) : QColor(0x4A, 0x3A, 0x22));
    p.drawEllipse(QPointF(w * 0.8, lampY), lampR, lampR);
}

// The shorter side sets the wheel's size, so it stays round and centred in an oblong picture.
void augerWheel(QPainter& p, QSize size, int frame)
{
    const double s = std::min(size.width(), size.height());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRect(QPoint(0, 0), size), colour::drivePlate);
    p.setPen(QPen(colour::drivePlate.lighter(140), 1));
    p.drawLine(QPointF(0.5, 0.5), QPointF(size.width() - 0.5, 0.5));
    p.drawLine(QPointF(0.5, 0.5), QPointF(0.5, size.height() - 0.5));
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const double r = s * 0.44;
    p.setPen(Qt::NoPen);
    p.setBrush(colour::hopperDark);
    p.drawEllipse(c, r, r);
    // Six spokes: three frames of 20 degrees make one seamless turn.
    const int f = ((frame % 3) + 3) % 3;
    p.setPen(QPen(colour::steelLight, std::max(1.0, s * 0.09), Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 6; ++i) {
        // Spokes are 60 degrees apart, so after three frames each one stands where its neighbour
        // stood.
        const double a = 20.0 * f + 60.0 * i;
        p.drawLine(polar(c, r * 0.22, a), polar(c, r * 0.86, a));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(colour::steelLight, std::max(1.0, s * 0.11)));
    // The rim is drawn after the spokes to cover their outer ends at 0.86 r; the hub below does
    // the same for the inner ends at 0.22 r.
    p.drawEllipse(c, r * 0.88, r * 0.88);
    p.setPen(QPen(colour::outline, 0.8));
    p.drawEllipse(c, r, r);
    p.setBrush(colour::steel);
    p.drawEllipse(c, r * 0.24, r * 0.24);
}

// A roll seen from its end. The gradient centre is moved up and left, so the light seems to come
// from there.
void meterRoll(QPainter& p, QSize size, int frame)
{
    const double s = std::min(size.width(), size.height());
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRect(QPoint(0, 0), size), colour::hopperDark);
    const QPointF c(size.width() / 2.0, size.height() / 2.0);
    const double r = s * 0.45;
    QRadialGradient g(c - QPointF(r * 0.3, r * 0.3), r * 1.4);
    g.setColorAt(0, colour::steelLight);
    g.setColorAt(1, colour::steelDark);
    p.setPen(QPen(colour::outline, 0.6));
    p.setBrush(g);
    p.drawEllipse(c, r, r);
    // Flutes: six notches round the rim, 20 degrees a frame.
    const int f = ((frame % 3) + 3) % 3;
    p.setPen(Qt::NoPen);
    p.setBrush(colour::grainDark);
    // Below 12 pixels six notches would run together, so three are drawn.
    const int flutes = s >= 12 ? 6 : 3;
    const double step = 360.0 / flutes;
    for (int i = 0; i < flutes; ++i) {
        // A frame moves a third of the spacing, 20 degrees with six notches and 40 with three, so
        // either way three frames close the loop.
        const double a = step / 3.0 * f + step * i;
        p.drawEllipse(polar(c, r * 0.72, a), r * 0.2, r * 0.2);
    }
    p.setBrush(colour::outline);
    p.drawEllipse(c, r * 0.16, r * 0.16);
}

// The ground colour shows as a border of 1.5 pixels, light when the badge lies on a dark ground so
// that it stands out.
void badgeA(QPainter& p, QSize size, bool darkGround)
{
    const double w = size.width();
    const double h = size.height();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRect(QPoint(0, 0), size), darkGround ? QColor(0xD8, 0xDC, 0xE0) : colour::outline);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, QColor(0x1E, 0x6B, 0x36));
    g.setColorAt(1, QColor(0x0E, 0x40, 0x1E));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(QRectF(1.5, 1.5, w - 3, h - 3));
    // An ear of grain beside the letter.
    p.setBrush(colour::grain);
    // The kernels have fixed positions and do not scale: the lowest one ends at y = 24.8, so the
    // badge must be taller than that to show the whole ear.
    for (int i = 0; i < 4; ++i) {
        const double y = 6 + i * 4.2;
        p.drawEllipse(QRectF(5, y, 3.4, 4.6));
        p.drawEllipse(QRectF(9, y + 1.6, 3.4, 4.6));
    }
    p.setPen(QPen(colour::grain, 1.1));
    p.drawLine(QPointF(8.6, 7), QPointF(8.6, h - 4));
    p.setFont(tahomaFont(static_cast<int>(h * 0.8), 900));
    p.setPen(QColor(0xF4, 0xF4, 0xEC));
    // Starts at 12, beside the ear, so the letter is centred in the remaining space and not in the
    // whole badge.
    p.drawText(QRectF(12, 0, w - 13, h), Qt::AlignCenter, QStringLiteral("T"));
}

// Same border scheme as badgeA(), but with a grain-coloured stripe along the bottom. The text has
// a fixed size and is centred in the space above the stripe, so only the ground scales.
void badgeB(QPainter& p, QSize size, bool darkGround)
{
    const double w = size.width();
    const double h = size.height();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRect(QPoint(0, 0), size), darkGround ? QColor(0xD8, 0xDC, 0xE0) : colour::outline);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x12, 0x3A, 0x8C));
    p.drawRect(QRectF(1.5, 1.5, w - 3, h - 3));
    p.setBrush(colour::grain);
    p.drawRect(QRectF(1.5, h - 4.5, w - 3, 3));
    p.setFont(tahomaFont(9, 700));
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 1, w, h - 5), Qt::AlignCenter, QStringLiteral("TERVEL"));
}

void telephone(QPainter& p, QSize size)
{
    const double w = size.width();
    const double h = size.height();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.fillRect(QRect(QPoint(0, 0), size), colour::outline);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xC4, 0x1E));
    p.drawRoundedRect(QRectF(1, 1, w - 2, h - 2), 3, 3);
    // Handset: two ear pieces joined by a bow.
    QPainterPath handset;
    handset.moveTo(w * 0.2, h * 0.62);
    // Both control points lie at 0.3 h, but the curve only rises to 0.38 h in the middle, which
    // leaves room for the arcs above.
    handset.cubicTo(w * 0.16, h * 0.3, w * 0.84, h * 0.3, w * 0.8, h * 0.62);
    p.setPen(QPen(QColor(0x16, 0x16, 0x16), h * 0.13, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(handset);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x16, 0x16, 0x16));
    p.drawRoundedRect(QRectF(w * 0.1, h * 0.56, w * 0.24, h * 0.16), 2, 2);
    p.drawRoundedRect(QRectF(w * 0.66, h * 0.56, w * 0.24, h * 0.16), 2, 2);
    // Signal arcs.
    p.setPen(QPen(QColor(0x16, 0x16, 0x16), 1.2));
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from the right. This one runs
    // from 30 to 150 degrees and the next from 35 to 145, both centred on the top.
    p.drawArc(QRectF(w * 0.38, h * 0.1, w * 0.24, h * 0.2), 30 * 16, 120 * 16);
    p.drawArc(QRectF(w * 0.3, h * 0.04, w * 0.4, h * 0.28), 35 * 16, 110 * 16);
    // Still uses the dark brush set for the ear pieces, so the base comes out as a filled bar.
    p.drawRect(QRectF(w * 0.3, h * 0.78, w * 0.4, h * 0.1));
}

void lamp(QPainter& p, QSize size, bool red)
{
    const double w = size.width();
    const double h = size.height();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::outline);
    p.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 2, 2);
    const QColor lens = red ? QColor(0xFF, 0x20, 0x10) : QColor(0x20, 0xF0, 0x30);
    QRadialGradient g(QPointF(w / 2 - 0.8, h * 0.4 - 0.8), w * 0.6);
    g.setColorAt(0, lens.lighter(160));
    g.setColorAt(1, lens.darker(120));
    p.setBrush(g);
    // Width is used for both sides to keep the lens round, so the picture should be taller than
    // wide. At 10 by 14 the lens ends at 8.8 and the steel strip starts at 11.5.
    p.drawEllipse(QRectF(1.2, 1.2, w - 2.4, w - 2.4));
    p.fillRect(QRectF(2, h - 2.5, w - 4, 1.5), colour::steel);
}

// Fills no ground, so whatever the painter already holds shows around the arrow.
void arrow(QPainter& p, QSize size, bool red)
{
    const double w = size.width();
    const double h = size.height();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath a;
    // Points down: grain going in.
    a.moveTo(w * 0.3, 0.5);
    // The shaft takes the middle 40% of the width and the head starts at 45% of the height. The
    // outer points stay 0.5 inside the picture so that the outline, 0.8 wide, is not cut off.
    a.lineTo(w * 0.7, 0.5);
    a.lineTo(w * 0.7, h * 0.45);
    a.lineTo(w - 0.5, h * 0.45);
    a.lineTo(w / 2, h - 0.5);
    a.lineTo(0.5, h * 0.45);
    a.lineTo(w * 0.3, h * 0.45);
    a.closeSubpath();
    p.setPen(QPen(colour::outline, 0.8));
    p.setBrush(red ? QColor(0xF0, 0x18, 0x10) : QColor(0x18, 0xC8, 0x28));
    p.drawPath(a);
}

} // namespace pictures::draw
