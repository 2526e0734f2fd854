/*
 * Turns the dryer's current values into the texts and leader lines drawn over its picture.
 * pictureOverlay hands the state to one layout function per picture variant. Each layout fills a
 * Builder, whose pen, width and font stay in force until changed, so they must be set before the
 * calls that use them. Most rows come ready worded from the shared line functions, so a layout
 * mainly decides place, font and colour, and which rows a mode shows. Apart from the text width
 * remembered by moistureIn, nothing is kept between calls.
 */
#include "status/PictureOverlay.h"

#include "screen/Palette.h"

#include <QFontMetrics>

namespace status {

using dryer::DryerState;
namespace off = dryer::off;
namespace bits = dryer::bits;

namespace {

using screen::Align;
using screen::bit;
using screen::DrawList;
using screen::Face;
using screen::FontSpec;
using screen::rectLTRB;
using screen::T;
using screen::temperatureText;
using screen::tenthsPercent;
using namespace screen::colour;

// Collects one layout's items. The pen, width and font fields are the current drawing settings:
// line and text pass on whatever they hold at the moment of the call, so a changed font affects
// only what is added afterwards.
struct Builder {
    DrawList out;
    QColor pen = lineGrey;
    int penWidth = 1;
    FontSpec font = screen::tahoma(16, 500);

    void line(int x1, int y1, int x2, int y2) { out.line(QPoint(x1, y1), QPoint(x2, y2), penWidth, pen); }
    // A text clipped to its rectangle; `number` is the language text it shows alone.
    void text(QRect r, QString t, QColor c, Align a = Align::left, int number = 0)
    {
        out.text(t, number, r, font, c, a).clip = true;
    }
    // For a language text shown alone. The number travels with the text into the list, while
    // composed texts go in with number 0.
    void text(QRect r, int number, QColor c) { text(r, T(number), c, Align::left, number); }
    // A list row: left to right, 20 pixels high.
    void row(int left, int right, int top, QString t, QColor c) { text(rectLTRB(left, top, right, top + 20), std::move(t), c); }
};

int overlayModeNumber(const DryerState& s) { return bits::moistureControlMode::scheme(s.u8(off::moistureControlMode)); }

QString moistureInText(const DryerState& s) { return tenthsPercent(s.be16(off::moistureIn)); }

// The picture window is 240 pixels wide; what lies beyond is cut off.
constexpr int kPictureWidth = 240;

// Moisture in at its place, unless it would reach past the window's edge (100.0 % and
// more): then it ends at the edge, so that its "%" stays in sight.
void moistureIn(Builder& b, QRect r, const DryerState& s)
{
    const QString t = moistureInText(s);
    // Measured again only when the text or its font changes: the picture asks ten
    // times a second.
    static screen::FontSpec measuredFont;
    // The cache holds one entry, the last text and font, shared by all variants. It has no lock,
    // so the overlay must be built on one thread only.
    static QString measuredText;
    static int measuredWidth = 0;
    // A null QString compares equal to an empty one, so without the isNull test an empty first
    // text could pass as already measured. Storing the text, the font and the width together keeps
    // the three in step.
    if (t != measuredText || !(b.font == measuredFont) || measuredText.isNull()) {
        measuredWidth = QFontMetrics(screen::fontFor(b.font)).horizontalAdvance(t);
        measuredText = t;
        measuredFont = b.font;
    }
    const int width = measuredWidth;
    // With the left edge at 192 there is room for 48 pixels. A text 55 wide would end at 247, so
    // the rectangle is moved to run from 185 to 239. The right corner is width minus 1 because a
    // QRect built from two points includes both.
    if (r.left() + width > kPictureWidth)
        r = QRect(QPoint(kPictureWidth - width, r.top()), QPoint(kPictureWidth - 1, r.bottom()));
    b.text(r, t, midGreen);
}

// The big moisture figure without its percent sign.
QString bigMoisture(int tenths) { return screen::tenths(tenths); }

QString degreeUnit(bool si) { return QString(screen::degreeSign()) + screen::unitLetter(si); }

// Takes the value in Fahrenheit and leaves any conversion to temperatureText, so callers must not
// convert it first.
QString setpointText(int number, int fahrenheit, bool si)
{
    return T(number) + QLatin1Char(' ') + temperatureText(fahrenheit, si);
}

// Goes straight to the list because this row has its own system face and must leave b.font alone;
// it therefore has to set the clip flag itself. Each layout calls it with the same fixed place at
// the bottom left.
void averageRow(Builder& b, const MoistureAverage& m)
{
    b.out.text(averageLine(m), 0, rectLTRB(4, 395, 104, 415), screen::systemFace(16, 700), green).clip = true;
}

// Layout of the single tower: moisture in and grain temperature beside the picture, a bracket of
// small rows, and one big figure at the bottom that is either the moisture out or the grain
// temperature. Drying mode 1, the batch mode, adds two captioned values at the top left.
DrawList oneModule(const DryerState& s, bool si, const MoistureAverage& m)
{
    Builder b;
    const uint8_t dm = s.u8(off::dryingMode);
    const uint8_t batchBits = s.u8(off::modeBits257);
    const int mode = overlayModeNumber(s);
    b.pen = lineGrey;
    b.penWidth = 1;
    b.line(135, 48, 190, 48);
    b.line(175, 208, 190, 208);
    if (dm == 1) {
        const auto values = batchValueLines(s);
        b.font = {Face::tahoma, 12, 500};
        b.text(rectLTRB(1, 30, 80, 50), 293, darkBlue);
        b.text(rectLTRB(1, 55, 80, 75), 294, darkBlue);
        b.font = {Face::tahoma, 18, 500};
        b.text(rectLTRB(1, 40, 80, 70), values[0], brightGreen);
        b.text(rectLTRB(1, 65, 80, 95), values[1], brightGreen);
    }
    b.font = {Face::tahoma, 16, 500};
    moistureIn(b, rectLTRB(192, 40, 250, 60), s);
    // Reads the first sensor (bytes 93-94) whatever the selector says, unlike the two- and
    // three-module layouts. Language text 295 takes its place when the dryer type has no grain
    // temperature.
    b.text(rectLTRB(195, 200, 250, 220), (s.u8(off::dryerType225) & bits::dryerType225::noGrainTemperature) ? T(295) : temperatureText(s.tempF(93), si),
           yellow);

    b.font = {Face::tahoma, 12, 500};
    // Seven ticks, each 5 pixels below the top of its row: the row at 280 has its tick at 285, the
    // row at 340 at 345. The one at 305, for the stage row, starts further left and so crosses the
    // upright at 170 towards the picture.
    for (int y = 285; y <= 345; y += 10)
        b.line(y == 305 ? 157 : 170, y, 178, y);
    b.line(170, 285, 170, 345);
    // Carries the bracket on to 355, the tick of the moisture out row at 350.
    if (mode == 1 || mode == 5) {
        b.line(170, 345, 170, 355);
        b.line(170, 355, 178, 355);
    }
    b.row(180, 250, 280, modeNameLine(s), green);
    const ColouredText state = dryingStateLine(s);
    b.row(180, 250, 290, state.text, state.colour);
    b.row(180, 250, 300, stageLine(s), red);
    b.row(180, 250, 310, dm == 1 ? batchCounterLine(s) : meterRollSpeedLine(s), white);
    b.row(180, 250, 320, capacityLine(s, si), white);
    b.row(180, 250, 330, totalBushelsLine(s, si), white);
    b.row(180, 250, 340, grainOutLine(s, si), yellow);
    if (mode == 1 || mode == 5 || (batchBits & bits::modeBits257::timeCriterion))
        b.row(180, 250, 350, moistureOutLine(s), green);
    if ((s.u8(off::setting293) & bits::setting293::cycledSampler))
        b.row(180, 250, 360, optionTextLine(s), blue);

    if (!temperatureControlT1(s)) {
        b.font = {Face::tahoma, 16, 500};
        b.text(rectLTRB(165, 395, 250, 415), QStringLiteral("SP ") + tenthsPercent(s.be16(off::moistureSetpoint)), olive);
        b.font = {Face::tahoma, 75, 900};
        // Aligned right against x 140, where the unit's rectangle begins, so the figure stays next
        // to its unit however many digits it has.
        b.text(rectLTRB(0, 335, 140, 415), bigMoisture(s.be16(off::moistureOut)), green, Align::right);
        b.font = {Face::tahoma, 30, 700};
        b.text(rectLTRB(140, 345, 230, 385), QStringLiteral("%"), green);
    } else {
        b.font = {Face::tahoma, 16, 500};
        if (batchBits & bits::modeBits257::dualPlenum) {
            // With two plenums, text 297 shows the setpoint at 149 while the drying mode is 0 and
            // the one at 153 in any other mode; text 298 always shows the one at 151, on the row
            // above.
            b.text(rectLTRB(160, 395, 250, 415), setpointText(297, s.tempF(dm != 0 ? 153 : 149), si), olive);
            b.text(rectLTRB(160, 380, 250, 400), setpointText(298, s.tempF(151), si), olive);
        } else {
            b.text(rectLTRB(160, 395, 250, 415), setpointText(288, s.tempF(149), si), olive);
        }
        b.font = {Face::tahoma, 75, 700};
        b.text(rectLTRB(0, 335, 140, 415), QString::number(screen::shownDegrees(s.tempF(93), si)), green, Align::right);
        b.font = {Face::tahoma, 30, 700};
        b.text(rectLTRB(140, 345, 230, 385), degreeUnit(si), green);
    }
    averageRow(b, m);
    b.out.layering = screen::Layering::linesUnderTexts;
    // b.out is a member of a local object, which a plain return would copy; the move hands the
    // list over instead.
    return std::move(b.out);
}

// Layout of the two-module tower: one column of rows 12 pixels apart, with the moisture out in
// large type below it. The grain temperature is that of the selected sensor.
DrawList twoModule(const DryerState& s, bool si, const MoistureAverage& m)
{
    Builder b;
    const uint8_t dm = s.u8(off::dryingMode);
    b.pen = lineGrey;
    b.penWidth = 2;
    b.line(143, 280, 143, 392);
    b.line(125, 392, 153, 392);
    b.line(105, 20, 153, 20);
    b.line(140, 145, 153, 145);
    // Eight ticks from 364 up to 280, each 8 pixels below the top of its row, which run from 272
    // to 356. A changed row spacing has to be changed here too.
    for (int y = 364; y >= 280; y -= 12)
        b.line(143, y, 153, y);

    b.font = {Face::tahoma, 16, 500};
    moistureIn(b, rectLTRB(155, 12, 255, 32), s);
    b.row(155, 255, 136, (s.u8(off::dryerType225) & bits::dryerType225::noGrainTemperature) ? T(295) : temperatureText(selectedGrainTemperature(s), si),
          midGreen);
    if ((s.u8(off::setting293) & bits::setting293::cycledSampler))
        b.row(155, 250, 240, optionTextLine(s), blue);
    b.row(155, 255, 272, modeNameLine(s), green);
    const ColouredText state = dryingStateLine(s);
    b.row(155, 255, 284, state.text, state.colour);
    b.row(155, 255, 296, stageLine(s), red);
    b.row(155, 255, 308, dm == 1 ? batchCounterLine(s) : meterRollSpeedLine(s), white);
    b.row(155, 255, 320, capacityLine(s, si), white);
    QString total;
    if (si && !(s.u8(off::optionBits49) & bits::optionBits49::meterRollSensorOff)) {
        // This picture converts after dividing, unlike the others.
        const uint32_t c = s.le32(off::totalBushelCounter);
        // The integer division drops the fraction before the factor is applied, and the cast then
        // cuts the product. A counter of 7199999 gives 1999, then 50.77, and shows 50.
        total = T(283) + QLatin1Char(' ') + QString::number(static_cast<long long>((c / 3600) * 0.0254000508));
    } else {
        total = totalBushelsLine(s, si);
    }
    b.row(155, 255, 332, total, white);
    // The stored value is in tenths and is cut to whole degrees, so 1237 shows as 123. It is not
    // converted, which is why the unit is asked for with false and does not follow si.
    b.row(155, 255, 344, QString::number(s.be16(off::dischargeGrainTemp) / 10) + QLatin1Char(' ') + degreeUnit(false), olive);
    if (temperatureControlT1(s))
        b.row(155, 255, 356, T(288) + QStringLiteral(": ") + QString::number(screen::shownDegrees(s.tempF(149), si)) +
                                 QLatin1Char(' ') + degreeUnit(si),
              olive);
    else
        b.row(155, 255, 356, moistureSetpointLine(s), olive);
    b.font = {Face::tahoma, 30, 600};
    b.text(rectLTRB(155, 376, 255, 406), moistureOutLine(s), green);
    averageRow(b, m);
    b.out.layering = screen::Layering::linesUnderTexts;
    return std::move(b.out);
}

// Layout of the three-module tower. Moisture in, grain temperature and moisture out share the
// large font, and the setpoints stand next to the value they belong to, joined to it by leader
// lines.
DrawList threeModule(const DryerState& s, bool si, const MoistureAverage& m)
{
    Builder b;
    const uint8_t dm = s.u8(off::dryingMode);
    const uint8_t controlMode = s.u8(off::moistureControlMode);
    b.pen = lineGrey;
    b.penWidth = 2;
    // Must come before moistureIn, which measures its text in b.font to decide whether it fits
    // before the window's edge.
    b.font = {Face::tahoma, 30, 800};
    moistureIn(b, rectLTRB(142, 0, 242, 40), s);
    b.line(100, 15, 138, 15);
    b.text(rectLTRB(142, 200, 242, 240),
           (s.u8(off::dryerType225) & bits::dryerType225::noGrainTemperature) ? T(295) : temperatureText(selectedGrainTemperature(s), si), cyan);
    b.line(115, 215, 138, 215);
    b.text(rectLTRB(142, 380, 242, 420), moistureOutLine(s), green);

    // The mask drops the top two bits of the control mode, so 0x41 counts as 1 just as 0x01 does.
    // A batch with a time or temperature criterion also shows temperature setpoints instead of the
    // moisture setpoint.
    if ((controlMode & 0x3F) == 1 || (dm == 1 && (s.u8(off::modeBits257) & (bits::modeBits257::timeCriterion | bits::modeBits257::temperatureCriterion)) != 0)) {
        b.font = {Face::tahoma, 16, 600};
        if (dm == 0 || dm == 1) {
            b.line(125, 215, 125, 240);
            b.line(125, 240, 138, 240);
            b.text(rectLTRB(145, 230, 245, 250), T(288) + QStringLiteral(": ") + temperatureText(s.tempF(149), si), yellow);
        } else if (dm == 3) {
            // Drying mode 3 has two setpoints, one above and one below the grain temperature, so
            // the leader branches from 215 up to 190 and down to 240. Modes other than 0, 1 and 3
            // draw no setpoint in this branch.
            b.line(125, 215, 125, 190);
            b.line(125, 190, 138, 190);
            b.line(125, 215, 125, 240);
            b.line(125, 240, 138, 240);
            b.text(rectLTRB(145, 180, 245, 200), T(298) + QStringLiteral(": ") + temperatureText(s.tempF(151), si), yellow);
            b.text(rectLTRB(145, 230, 245, 250), T(297) + QStringLiteral(": ") + temperatureText(s.tempF(153), si), yellow);
        }
    } else {
        b.font = {Face::tahoma, 16, 800};
        b.line(125, 374, 138, 374);
        b.text(rectLTRB(145, 365, 245, 385), moistureSetpointLine(s), yellow);
    }

    b.line(105, 395, 138, 395);
    b.font = {Face::tahoma, 16, 500};
    if ((s.u8(off::setting293) & bits::setting293::cycledSampler))
        b.row(145, 245, 240, optionTextLine(s), blue);
    b.row(145, 245, 260, modeNameLine(s), green);
    const ColouredText state = dryingStateLine(s);
    b.row(145, 245, 275, state.text, state.colour);
    b.row(145, 245, 290, stageLine(s), red);
    b.row(145, 245, 305, capacityLine(s, si), white);
    b.row(145, 245, 320, dm == 1 ? batchCounterLine(s) : meterRollSpeedLine(s), white);
    b.row(145, 245, 335, totalBushelsLine(s, si), white);
    b.row(145, 245, 350, grainOutLine(s, si), yellow);

    // Listed one by one because the spacing is uneven: most steps are 15, but 313 to 327 is 14 and
    // 327 to 344 is 17.
    for (int y : {268, 283, 298, 313, 327, 344, 358})
        b.line(125, y, 138, y);
    b.line(125, 268, 125, 375);
    b.line(125, 347, 125, 395);
    b.line(125, 365, 125, 395);
    averageRow(b, m);
    b.out.layering = screen::Layering::linesUnderTexts;
    return std::move(b.out);
}

// Layout of the round bin, in the default face and with red leader lines. The first sensor's small
// reading stays in Fahrenheit, while the big temperature figure follows si.
DrawList roundBin(const DryerState& s, bool si, const MoistureAverage& m)
{
    Builder b;
    const int mode = overlayModeNumber(s);
    const bool hidden = s.u8(off::optionBits49) & bits::optionBits49::meterRollSensorOff;
    b.pen = red;
    b.penWidth = 1;
    b.line(135, 48, 190, 48);
    b.line(135, 208, 190, 208);
    b.font = {Face::defaultFace, 16, 500};
    moistureIn(b, rectLTRB(192, 40, 250, 60), s);
    b.text(rectLTRB(195, 200, 250, 220), temperatureText(s.tempF(93), false), yellow);

    b.font = {Face::defaultFace, 12, 500};
    for (int y = 295; y <= 345; y += 10)
        b.line(y == 305 ? 135 : 170, y, 178, y);
    b.line(170, 295, 170, 345);
    if (mode == 1) {
        b.line(170, 345, 170, 355);
        b.line(170, 355, 178, 355);
    }
    const ColouredText state = dryingStateLine(s);
    b.row(180, 250, 290, state.text, state.colour);
    b.row(180, 250, 300, stageLine(s), red);
    b.row(180, 250, 310, meterRollSpeedLine(s), white);
    // The conditional binds more loosely than +, so text 281 replaces the whole row, caption
    // included, when the meter roll sensor is off. The figure is the raw bushels per hour,
    // whatever si says.
    b.row(180, 250, 320, hidden ? T(281) : T(280) + QLatin1Char(' ') + QString::number(s.be16(off::bushelsPerHour)), white);
    b.row(180, 250, 330,
          hidden ? T(281) : T(284) + QLatin1Char(' ') + QString::number(s.le32(off::totalBushelCounter) / 3600), white);
    b.row(180, 250, 340, grainOutLine(s, si), yellow);
    if (mode == 1 || mode == 5)
        b.row(180, 250, 350, moistureOutLine(s), green);
    if ((s.u8(off::setting293) & bits::setting293::cycledSampler))
        b.row(180, 250, 360, optionTextLine(s), blue);

    // The choice of big figure rests on temperatureControlT2 here, where oneModule and twoModule
    // ask temperatureControlT1.
    if (temperatureControlT2(s)) {
        b.font = {Face::defaultFace, 16, 500};
        b.text(rectLTRB(165, 395, 250, 415), setpointText(288, s.tempF(149), si), olive);
        b.font = {Face::defaultFace, 60, 800};
        b.text(rectLTRB(0, 355, 120, 420), QString::number(screen::shownDegrees(s.tempF(93), si)), green, Align::right);
        b.font = {Face::defaultFace, 30, 900};
        b.text(rectLTRB(125, 365, 215, 405), degreeUnit(si), green);
    } else {
        b.font = {Face::defaultFace, 16, 500};
        b.text(rectLTRB(165, 395, 250, 415), T(288) + QLatin1Char(' ') + tenthsPercent(s.be16(off::moistureSetpoint)), olive);
        b.font = {Face::defaultFace, 60, 800};
        b.text(rectLTRB(30, 355, 150, 420), bigMoisture(s.be16(off::moistureOut)), green, Align::right);
        b.font = {Face::defaultFace, 25, 900};
        b.text(rectLTRB(155, 365, 245, 405), QStringLiteral("%"), green);
    }
    averageRow(b, m);
    b.out.layering = screen::Layering::linesUnderTexts;
    return std::move(b.out);
}

} // namespace

// The one-module case leaves the switch and shares the final return with any value outside the
// enum, so every path yields a list.
DrawList pictureOverlay(PictureVariant v, const DryerState& s, bool si, const MoistureAverage& average)
{
    switch (v) {
    case PictureVariant::twoModule:
        return twoModule(s, si, average);
    case PictureVariant::threeModule:
        return threeModule(s, si, average);
    case PictureVariant::roundBin:
        return roundBin(s, si, average);
    case PictureVariant::oneModule:
        break;
    }
    return oneModule(s, si, average);
}

} // namespace status
