#include "WarningView.h"

#include "Pictures.h"
#include "Text.h"

namespace status {

using dryer::DryerState;
namespace off = dryer::off;

namespace {

bool bit(uint32_t value, int n) { return (value >> n) & 1; }
QString T(int number) { return text::fetchText(number); }

const QColor kDarkBlue(0x00, 0x00, 0x96);
const QColor kDeepRed(0xAF, 0x00, 0x00);
const QColor kMessageBlue(0x00, 0x00, 0xC8);

int warningGrainTemperature(const DryerState& s)
{
    switch (s.u8(off::grainTempSelect)) {
    case 0: return s.tempF(93);
    case 1: return s.tempF(91);
    case 2: return s.tempF(89);
    default: return 0;
    }
}

void lostConnection(WarningView& v, int cablePosition)
{
    v.texts.push_back({rectLTRB(5, 5, 325, 50), T(338), kDarkBlue, {Face::defaultFace, 24, 700}, Align::left});
    v.lines.push_back({QLine(105, 70, 255, 70), QColor(0x00, 0x7D, 0x00), 10});
    v.lines.push_back({QLine(105, 65, 255, 65), QColor(0x14, 0x32, 0x14), 1});
    v.lines.push_back({QLine(105, 75, 255, 75), QColor(0x14, 0x32, 0x14), 1});
    const int p = std::clamp(cablePosition, 0, 13);
    v.lines.push_back({QLine(105 + 10 * p, 70, 120 + 10 * p, 70), kDarkBlue, 6});
    v.over.push_back({pictures::res::terminalScreen, QPoint(30, 40)});
    v.over.push_back({pictures::res::dryerSmall, QPoint(250, 20)});
}

void warningMessage(WarningView& v, const DryerState& s, bool blinkOn)
{
    const int node = s.u8(off::warningNode);
    const int code = s.u8(off::warningCode);
    const uint8_t s188 = s.u8(off::dryerStatus188);
    const bool grainAlarm = bit(s188, 4);
    const bool countdown = bit(s188, 1);
    auto text = [&v](QRect r, QString t, QColor c, FontSpec f) { v.texts.push_back({r, std::move(t), c, f, Align::centre}); };

    v.under.push_back({pictures::res::warningTriangle, QPoint(20, 1)});
    v.lines.push_back({QLine(25, 50, 575, 50), QColor(0xFF, 0x00, 0x00), 2});
    v.lines.push_back({QLine(25, 100, 575, 100), QColor(0xFF, 0x00, 0x00), 2});

    const QString warning = text::fetchWarningText(node, code);
    const FontSpec small{Face::defaultFace, 14, 300};
    if (warning.size() < 61) {
        text(rectLTRB(0, 65, 600, 80), warning, Qt::white, small);
    } else {
        QString first, second;
        text::splitWarningText(warning, &first, &second, 99);
        text(rectLTRB(0, 60, 600, 80), first, Qt::white, small);
        text(rectLTRB(0, 80, 600, 105), second, Qt::white, small);
    }

    if (blinkOn) {
        const FontSpec headline{Face::defaultFace, grainAlarm ? 30 : 40, 900};
        const QColor colour = grainAlarm || countdown ? QColor(0x00, 0x00, 0xFF) : QColor(0xFF, 0x00, 0x00);
        if (grainAlarm)
            text(rectLTRB(50, 0, 575, 25), T(339), colour, headline);
        else if (countdown)
            text(rectLTRB(50, 5, 575, 45),
                 T(462) + QStringLiteral(": ") + QString::number(s.u8(off::value267)) + QLatin1Char(':') +
                     QString::number(s.u8(off::value267 + 1)).rightJustified(2, QLatin1Char('0')),
                 colour, headline);
        else
            text(rectLTRB(50, 0, 575, 50), T(330), colour, headline);
    }
    if (grainAlarm)
        text(rectLTRB(50, 28, 575, 50),
             QStringLiteral("GRAIN TEMPERATURE: ") + QString::number(warningGrainTemperature(s)) + QLatin1Char(' ') +
                 degreeSign() + QStringLiteral(" F"),
             QColor(0x00, 0x00, 0x64), {Face::defaultFace, 20, 500});

    const FontSpec body{Face::defaultFace, 16, 900};
    text(rectLTRB(25, 200, 575, 225), T(331), QColor(0x00, 0xFF, 0x00), body);
    if (code == 5 && node >= 2 && node <= 7) {
        if (grainAlarm) {
            text(rectLTRB(25, 220, 575, 250), T(335), kDeepRed, body);
            text(rectLTRB(25, 270, 575, 290), T(336), kDeepRed, body);
        } else {
            text(rectLTRB(25, 220, 575, 250), T(332), kMessageBlue, body);
            text(rectLTRB(25, 250, 575, 270), T(333), kDeepRed, body);
            text(rectLTRB(25, 270, 575, 290), T(334), kDeepRed, body);
        }
    }
    if (countdown)
        text(rectLTRB(25, 220, 575, 250), T(337), kMessageBlue, body);
}

} // namespace

bool linkLost(const dryer::LinkState& link) { return link.linkAliveCounter.load(std::memory_order_relaxed) == 0; }

bool warningPresent(const DryerState& s) { return s.u8(off::warningNode) != 0 || s.u8(off::warningCode) != 0; }

bool warningWindowVisible(const DryerState& s, bool lost) { return lost || warningPresent(s); }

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
    if (lost) {
        v.lostConnection = true;
        lostConnection(v, cablePosition);
        v.title = QString::fromLatin1(kLostConnectionTitle);
    } else if (warningPresent(s)) {
        warningMessage(v, s, blinkOn);
    }
    return v;
}

} // namespace status
