/*
 * Builds drawing lists for one to three vertical bar gauges with their titles; nothing is painted
 * here and no state is kept between calls. meterRollGauges reads the setpoints and the selection
 * from the pending image, chooses positions, titles and greying by variant, and appends one
 * meterRollGauge list per gauge. That function takes its x positions from one table and its bar
 * height from gaugeBarTop, so that frame, bar, figure and scale stay lined up.
 */
#include "status/MeterRollGauges.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"

#include <algorithm>

namespace status {

using screen::Align;
using screen::DrawList;
using screen::rectLTRB;
namespace colour = screen::colour;
namespace off = dryer::off;
namespace bits = dryer::bits;

namespace {

// The table below is indexed by GaugePosition, so its rows must keep the enum's order. Every x is
// 125 more than in the row before: the centres are 60, 185 and 310.
struct Geometry {
    QRect frame, tube, valueBox;
    int centre;
    int scaleLeft, scaleRight;
};

// Frames, tubes and value boxes as rectangles from their corner points.
constexpr Geometry kGeometry[3] = {
    {rectLTRB(30, 30, 130, 400), rectLTRB(41, 48, 80, 352), rectLTRB(15, 360, 145, 396), 60, 87, 130},
    {rectLTRB(155, 30, 255, 400), rectLTRB(166, 48, 205, 352), rectLTRB(140, 360, 270, 396), 185, 212, 255},
    {rectLTRB(280, 30, 380, 400), rectLTRB(291, 48, 330, 352), rectLTRB(265, 360, 395, 396), 310, 337, 380},
};

// The bar runs from 17 left of the centre to 18 right of it: 43 to 78 in the left gauge, 2 pixels
// inside the tube's edges at 41 and 80.
constexpr int kBarWidth = 35;
// From 350 up to 50 there are 300 pixels, 3 for each unit of a setpoint. The factor in gaugeBarTop
// and the scale marks rely on this, so they must change together.
constexpr int kBarBottom = 350;
constexpr int kTubeTop = 50;

// A 2-pixel outline through the corner points of the rectangle given by its edges.
void outline(DrawList& d, int left, int top, int right, int bottom)
{
    d.line(QPoint(left, top), QPoint(right, top), 2, colour::black);
    d.line(QPoint(right, top), QPoint(right, bottom), 2, colour::black);
    d.line(QPoint(right, bottom), QPoint(left, bottom), 2, colour::black);
    d.line(QPoint(left, bottom), QPoint(left, top), 2, colour::black);
}

void title(DrawList& d, int x, int stringNumber, const QString& text)
{
    d.textAt(text, stringNumber, QPoint(x, 2), screen::tahoma(25, 900), colour::black);
}

void title(DrawList& d, int x, int stringNumber) { title(d, x, stringNumber, screen::T(stringNumber)); }

uint8_t pending(const dryer::DryerState& s, int offset) { return s.pendingU8(offset); }

} // namespace

// y grows downwards, so a larger setpoint gives a smaller top: 50 gives 350 - 150 = 200.
int gaugeBarTop(int value) { return kBarBottom - 3 * std::clamp(value, 0, 100); }

int gaugeCentre(GaugePosition position) { return kGeometry[static_cast<int>(position)].centre; }

DrawList meterRollGauge(GaugePosition position, int value, bool selected, bool grey)
{
    const Geometry& g = kGeometry[static_cast<int>(position)];
    // A setpoint beyond the scale from the dryer: the bar and the figure agree.
    value = std::clamp(value, 0, 100);
    DrawList d;
    // QRect's right() and bottom() name the last pixel inside, so adding 1 gets back the corner
    // point in the table.
    outline(d, g.frame.left(), g.frame.top(), g.frame.right() + 1, g.frame.bottom() + 1);
    // The bar, then the rest of the tube in the dialog's face, wiping an older bar.
    const int top = gaugeBarTop(value);
    const int left = g.centre - kBarWidth / 2;
    // Grey wins over the selection for the bar only; the figure below stays red while its gauge is
    // selected.
    const QColor bar = grey ? colour::darkGrey : selected ? colour::red : colour::midnightBlue;
    // The two boxes meet at top and together fill the tube: 70 gives a bar from 140 to 350 and
    // silver from 50 to 140. At 0 the bar would be empty and at 100 the silver would be, so that
    // box is left out.
    if (top < kBarBottom)
        d.box(rectLTRB(left, top, left + kBarWidth, kBarBottom), bar);
    if (top > kTubeTop)
        d.box(rectLTRB(left, kTubeTop, left + kBarWidth, top), colour::silver);
    outline(d, g.tube.left(), g.tube.top(), g.tube.right() + 1, g.tube.bottom() + 1);

    // The figure is ten times the setpoint, so 75 reads 750 and 100 reads 1000.
    screen::TextItem& v = d.text(QString::asprintf("%3d", value * 10), 0, g.valueBox, screen::tahoma(40, 900),
                                 selected ? colour::red : colour::violetBlue, Align::centre);
    v.opaque = true;
    v.background = colour::silver;

    static const struct {
        const char* label;
        int top;
    } kScale[] = {{"-100%", 42}, {"-75%", 115}, {"-50%", 190}, {"-25%", 265}, {"-0%", 340}};
    // Each box is 20 high and its middle lies at, or for 100% within 2 pixels of, the bar top of
    // that value: 190 + 10 = 200 for 50%.
    for (const auto& mark : kScale)
        d.text(QString::fromLatin1(mark.label), 0, rectLTRB(g.scaleLeft, mark.top, g.scaleRight, mark.top + 20),
               screen::tahoma(14, 500), colour::black);
    return d;
}

DrawList meterRollGauges(GaugeVariant variant, const dryer::DryerState& s, bool greyed)
{
    // The selection counts 0 low, 1 main, 2 high, but the setpoint bytes lie the other way round:
    // high first, then main, then low.
    const uint8_t selection = pending(s, off::meterRollModeBits);
    const int high = pending(s, off::meterRollSetpoint);
    const int main = pending(s, off::meterRollSetpoint + 1);
    const int low = pending(s, off::meterRollSetpoint + 2);
    DrawList d;
    switch (variant) {
    case GaugeVariant::singleMain:
        d.append(meterRollGauge(GaugePosition::middle, main, selection == 1, false));
        // The drying mode is tested first, so in mode 1 the control scheme has no say in the
        // title.
        if (s.u8(off::dryingMode) == 1)
            title(d, 168, 291);
        else if (bits::moistureControlMode::scheme(s.u8(off::moistureControlMode)) == bits::moistureControlMode::moistureFiveSpeeds)
            title(d, 130, 464);
        else
            title(d, 125, 270);
        break;
    case GaugeVariant::lowAndHigh:
        d.append(meterRollGauge(GaugePosition::left, low, selection == 0, false));
        d.append(meterRollGauge(GaugePosition::right, high, selection == 2, false));
        title(d, 40, 466);
        title(d, 285, 465);
        break;
    case GaugeVariant::singleHigh:
        d.append(meterRollGauge(GaugePosition::right, high, selection == 2, false));
        title(d, 285, 465);
        break;
    case GaugeVariant::automaticMain: {
        // In automatic three-speed control the dryer runs at its own medium speed.
        const bool dryerSpeed = s.u8(off::value201) == 3;
        // At its own speed the gauge shows a byte of the dryer's status instead of the pending
        // setpoint, so editing the main setpoint does not move the bar.
        const int value = dryerSpeed ? s.u8(off::meterRollSpeed + 2) : main;
        d.append(meterRollGauge(GaugePosition::middle, value, selection == 1, greyed));
        title(d, 115, 34);
        if (dryerSpeed) {
            static const char* const kNote[] = {
                "NOTE:  The dryer has", "entered automatic mode.", "No manual adjustments", "are allowed in this mode.",
                "To make adjustments,", "switch to manual mode", "using the UNLOAD", "selector switch.",
            };
            // One pixel smaller than the scale's font and up to the middle gauge's frame:
            // the longest lines ("are allowed in this mode.") show whole.
            for (int i = 0; i < 8; ++i) {
                const int top = 100 + 15 * i + (i >= 4 ? 10 : 0);
                d.text(QString::fromLatin1(kNote[i]), 0, rectLTRB(3, top, 152, top + 15), screen::tahoma(13, 500),
                       colour::black);
            }
        }
        break;
    }
    case GaugeVariant::threeSetpoints:
        // Greying touches only the low and high bars here; the main one keeps its colour.
        d.append(meterRollGauge(GaugePosition::left, low, selection == 0, greyed));
        d.append(meterRollGauge(GaugePosition::middle, main, selection == 1, false));
        d.append(meterRollGauge(GaugePosition::right, high, selection == 2, greyed));
        title(d, 40, 0, QStringLiteral("LOW SP"));
        title(d, 165, 0, QStringLiteral("MAIN SP"));
        title(d, 285, 0, QStringLiteral("HIGH SP"));
        break;
    }
    return d;
}

} // namespace status
