/*
 * Decides whether the warning window shows and describes its contents as a draw list, without
 * painting anything itself. warningView chooses between two pictures, the lost connection and the
 * dryer's warning, and with neither the list holds just the grey fill. Blink phase and cable
 * position come in as arguments, so the caller owns what moves; stepCable advances the caller's
 * position and direction in place.
 */
#include "status/WarningView.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "pictures/Pictures.h"
#include "text/Text.h"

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
using namespace screen::colour;

// A text clipped to its rectangle; `number` is the language text it shows alone.
void clipped(DrawList& d, QRect r, QString t, QColor c, FontSpec f, Align a, int number = 0)
{
    d.text(t, number, r, f, c, a).clip = true;
}

// Selector values 0, 1 and 2 read temperatures 93, 91 and 89, downwards. Any other value gives 0,
// which the window then shows as the temperature.
int warningGrainTemperature(const DryerState& s)
{
    switch (s.u8(off::grainTempSelect)) {
    case 0: return s.tempF(93);
    case 1: return s.tempF(91);
    case 2: return s.tempF(89);
    default: return 0;
    }
}

void lostConnection(DrawList& d, int cablePosition)
{
    d.layering = screen::Layering::bitmapsOnTop;
    clipped(d, rectLTRB(5, 5, 325, 50), T(338), darkBlue, {Face::defaultFace, 24, 700}, Align::left, 338);
    d.line(QPoint(105, 70), QPoint(255, 70), 10, forestGreen);
    d.line(QPoint(105, 65), QPoint(255, 65), 1, shadowGreen);
    d.line(QPoint(105, 75), QPoint(255, 75), 1, shadowGreen);
    // A position is worth 10 pixels and the dash is 15 long: position 0 spans x 105 to 120,
    // position 13 spans 235 to 250, still inside the cable that ends at 255. The clamp keeps that
    // true for a position out of range.
    const int p = std::clamp(cablePosition, 0, 13);
    d.line(QPoint(105 + 10 * p, 70), QPoint(120 + 10 * p, 70), 6, darkBlue);
    d.bitmap(pictures::res::terminalScreen, QPoint(30, 40));
    d.bitmap(pictures::res::dryerSmall, QPoint(250, 20));
}

void warningMessage(DrawList& d, const DryerState& s, bool blinkOn)
{
    const int node = s.u8(off::warningNode);
    const int code = s.u8(off::warningCode);
    const uint8_t s188 = s.u8(off::dryerStatus188);
    const bool grainAlarm = s188 & bits::dryerStatus188::highGrainTemp;
    const bool countdown = s188 & bits::dryerStatus188::restarting;
    auto text = [&d](QRect r, QString t, QColor c, FontSpec f, int number = 0) {
        clipped(d, r, std::move(t), c, f, Align::centre, number);
    };
    auto string = [&text](QRect r, int number, QColor c, FontSpec f) { text(r, T(number), c, f, number); };

    d.layering = screen::Layering::linesUnderTexts;
    d.bitmap(pictures::res::warningTriangle, QPoint(20, 1));
    d.line(QPoint(25, 50), QPoint(575, 50), 2, red);
    d.line(QPoint(25, 100), QPoint(575, 100), 2, red);

    const QString warning = text::fetchWarningText(node, code);
    const FontSpec small{Face::defaultFace, 14, 300};
    // Up to 60 characters fit one line; from 61 on the text is split over two rectangles that meet
    // at y = 80.
    if (warning.size() < 61) {
        text(rectLTRB(0, 65, 600, 80), warning, white, small);
    } else {
        QString first, second;
        text::splitWarningText(warning, &first, &second, 99);
        text(rectLTRB(0, 60, 600, 80), first, white, small);
        text(rectLTRB(0, 80, 600, 105), second, white, small);
    }

    // The blink touches the headline alone. A grain alarm takes precedence over a countdown and
    // uses the smaller font in the top 25 pixels, which leaves y 28 to 50 for the temperature line
    // above the red rule.
    if (blinkOn) {
        const FontSpec headline{Face::defaultFace, grainAlarm ? 30 : 40, 900};
        const QColor colour = grainAlarm || countdown ? blue : red;
        // In the countdown the second byte is padded to two digits, so the bytes 4 and 7 read
        // 4:07.
        if (grainAlarm)
            string(rectLTRB(50, 0, 575, 25), 339, colour, headline);
        else if (countdown)
            text(rectLTRB(50, 5, 575, 45),
                 T(462) + QStringLiteral(": ") + QString::number(s.u8(off::value267)) + QLatin1Char(':') +
                     QString::number(s.u8(off::value267 + 1)).rightJustified(2, QLatin1Char('0')),
                 colour, headline);
        else
            string(rectLTRB(50, 0, 575, 50), 330, colour, headline);
    }
    if (grainAlarm)
        text(rectLTRB(50, 28, 575, 50),
             QStringLiteral("GRAIN TEMPERATURE: ") + QString::number(warningGrainTemperature(s)) + QLatin1Char(' ') +
                 screen::degreeSign() + QStringLiteral(" F"),
             midnightBlue, {Face::defaultFace, 20, 500});

    const FontSpec body{Face::defaultFace, 16, 900};
    string(rectLTRB(25, 200, 575, 225), 331, green, body);
    if (code == 5 && node >= 2 && node <= 7) {
        if (grainAlarm) {
            string(rectLTRB(25, 220, 575, 250), 335, deepRed, body);
            string(rectLTRB(25, 270, 575, 290), 336, deepRed, body);
        } else {
            string(rectLTRB(25, 220, 575, 250), 332, mediumBlue, body);
            string(rectLTRB(25, 250, 575, 270), 333, deepRed, body);
            string(rectLTRB(25, 270, 575, 290), 334, deepRed, body);
        }
    }
    if (countdown)
        string(rectLTRB(25, 220, 575, 250), 337, mediumBlue, body);
}

} // namespace

// A relaxed load is enough, as the test needs the counter's value and orders no other memory.
bool linkLost(const dryer::LinkState& link) { return link.linkAliveCounter.load(std::memory_order_relaxed) == 0; }

bool warningPresent(const DryerState& s) { return s.u8(off::warningNode) != 0 || s.u8(off::warningCode) != 0; }

bool warningWindowVisible(const DryerState& s, bool lost) { return lost || warningPresent(s); }

// From position 12 moving right, three calls give 13, then 13 with the direction turned, then 12.
// A direction other than 1 counts as moving left.
void stepCable(int& position, int& direction)
{
    if (direction == 1) {
        if (position < 13)
            ++position;
        else
            direction = 0;
    } else {
        if (position > 0)
            --position;
        else
            direction = 1;
    }
    position = std::clamp(position, 0, 13);
}

WarningView warningView(const DryerState& s, bool lost, bool blinkOn, int cablePosition)
{
    WarningView v;
    v.title = T(329);
    v.drawing.fill = darkGrey;
    // The link is tested first, so a warning still held in the dryer state does not hide the lost
    // connection; the title changes with it.
    if (lost) {
        v.lostConnection = true;
        lostConnection(v.drawing, cablePosition);
        v.title = QString::fromLatin1(kLostConnectionTitle);
    } else if (warningPresent(s)) {
        warningMessage(v.drawing, s, blinkOn);
    }
    return v;
}

} // namespace status
