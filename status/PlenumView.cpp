// The plenum view: per fan/heater the plenum temperature, its setpoint and a state line.
#include "RightPanelViews.h"

#include "Text.h"

#include <QPaintEvent>

namespace screens {

using dryer::DryerState;
namespace off = dryer::off;

QString textOr(int number, const char* fallback)
{
    QString t = text::fetchText(number);
    return t.isEmpty() ? QString::fromLatin1(fallback) : t;
}

namespace {

const QColor kGreen = rgb(0x00FF00);
const QColor kRed = rgb(0xFF0000);
const QColor kOrange = rgb(0xC86400);
const QColor kBlue = rgb(0x0000FF);
const QColor kSetpointColour = rgb(0xC8C800);
const QColor kYellow = rgb(0xFFFF00);
const QColor kGrey = rgb(0x969696);

int plenumTempF(const DryerState& s, int n) { return s.tempF(off::fanHeaterEntry(off::plenumTemp, n, 2)); }
int plenumSetpointF(const DryerState& s, int n) { return s.tempF(off::fanHeaterEntry(off::plenumSetpoint, n, 2)); }
uint8_t info143(const DryerState& s, int n) { return s.u8(off::fanHeaterEntry(off::fanHeaterInfo143, n, 1)); }
uint8_t info131(const DryerState& s, int n) { return s.u8(off::fanHeaterEntry(off::fanHeaterInfo131, n, 1)); }
uint8_t statusBits(const DryerState& s, int n) { return s.u8(off::fanHeaterEntry(off::fanHeaterStatus, n, 1)); }

// "%d%cF" / "%d%cC" of a whole-degree F value.
QString degrees(int fahrenheit, bool si)
{
    return QString::number(shownDegrees(fahrenheit, si)) + degreeSign() + unitLetter(si);
}
// "%d %cF " / "%d %cC ".
QString degreesSpaced(int fahrenheit, bool si)
{
    return QString::number(shownDegrees(fahrenheit, si)) + QLatin1Char(' ') + degreeSign() + unitLetter(si) +
           QLatin1Char(' ');
}
QString plain(int fahrenheit, bool si) { return QString::number(shownDegrees(fahrenheit, si)); }

void stringText(DrawList& d, int number, const QRect& r, const FontSpec& f, const QColor& c, Align a)
{
    d.text(text::fetchText(number), number, r, f, c, a);
}

void stateText(DrawList& d, const StateLine& line, const QRect& r, const FontSpec& f)
{
    stringText(d, line.stringNumber, r, f, line.colour, Align::centre);
}

void onePlenum(DrawList& d, const DryerState& s, bool si)
{
    const FontSpec small = tahoma(14, 600);
    stringText(d, 312, ltrb(0, 0, 150, 20), small, kSetpointColour, Align::centre);

    const uint8_t i143 = info143(s, 1), i131 = info131(s, 1), st = statusBits(s, 1);
    if (i143 & 0x01) {
        stringText(d, 313, ltrb(0, 90, 100, 110), small, kGreen, Align::centre);
        stringText(d, 314, ltrb(0, 110, 150, 130), small, kGreen, Align::centre);
    } else if (i143 & 0x02) {
        stringText(d, 313, ltrb(0, 90, 100, 110), small, kRed, Align::centre);
        stringText(d, 315, ltrb(0, 110, 150, 130), small, kRed, Align::centre);
    } else if (i131 & 0x20) {
        stringText(d, 316, ltrb(0, 110, 150, 130), small, kOrange, Align::centre);
    } else if (i131 & 0x10) {
        stringText(d, 317, ltrb(0, 110, 150, 130), small, kOrange, Align::centre);
    } else {
        const QRect r = ltrb(0, 100, 150, 120);
        const uint8_t type = s.u8(off::dryerType225);
        if (!(st & 0x02))
            stringText(d, 319, r, small, kGreen, Align::centre);
        else if ((type & 0x20) && (type & 0x02))
            stringText(d, 318, r, small, kRed, Align::centre);
        else if (!(st & 0x04))
            stringText(d, 320, r, small, kBlue, Align::centre);
        else
            stringText(d, 321, r, small, kRed, Align::centre);
    }

    const int sp1 = plenumSetpointF(s, 1);
    const int extra2 = s.tempF(off::plenumSetpointExtra2);
    const bool dualBatch = s.u8(off::dryingMode) == 1 && (s.u8(off::modeBits257) & 0x02);
    if (dualBatch) {
        if (i143 & 0x10)
            d.text(degreesSpaced(extra2, si), 0, ltrb(0, 15, 150, 75), tahoma(40, 700), kBlue, Align::centre);
        else
            d.text(degreesSpaced(sp1, si), 0, ltrb(0, 15, 150, 75), tahoma(40, 700), kRed, Align::centre);
        const QString lead = QStringLiteral(" ");
        d.text(lead + degreesSpaced(sp1, si), 0, ltrb(0, 50, 150, 70), tahoma(16, 400), kRed, Align::left);
        d.text(lead + degreesSpaced(extra2, si), 0, ltrb(0, 50, 150, 70), tahoma(16, 400), kBlue, Align::right);
    } else {
        d.text(degreesSpaced(sp1, si), 0, ltrb(0, 15, 150, 75), tahoma(40, 700), kSetpointColour, Align::centre);
    }
    d.text(degreesSpaced(plenumTempF(s, 1), si), 0, ltrb(150, 0, 400, 120), tahoma(80, 700), kRed, Align::centre);

    d.line(QPoint(0, 70), QPoint(150, 70), 2, kGrey);
    d.line(QPoint(150, 0), QPoint(150, 175), 2, kGrey);
}

// One column (or cell) of a multi-plenum layout.
struct Cell {
    int n;
    int title;
    QRect titleRect, stateRect, setpointRect, tempRect;
    QRect labelRect; // four and six plenums: the setpoint's label
};

void twoOrThree(DrawList& d, const DryerState& s, bool si, const Cell* cells, int count, const FontSpec& titleFont,
                const FontSpec& setpointFont, const FontSpec& tempFont)
{
    for (int i = 0; i < count; ++i) {
        const Cell& c = cells[i];
        stringText(d, c.title, c.titleRect, titleFont, kBlue, Align::centre);
        stateText(d, plenumStateLine(s, c.n, false), c.stateRect, titleFont);
        const int sp = plenumSetpointF(s, c.n);
        d.text(QStringLiteral("SP:  ") + degreesSpaced(sp, si), 0, c.setpointRect, setpointFont, kSetpointColour,
               Align::centre);
        d.text(degrees(plenumTempF(s, c.n), si), 0, c.tempRect, tempFont, kRed, Align::centre);
    }
}

void twoPlenums(DrawList& d, const DryerState& s, bool si)
{
    const Cell cells[] = {
        {2, 326, ltrb(0, 0, 150, 20), ltrb(0, 53, 150, 70), ltrb(0, 15, 150, 55), ltrb(150, 0, 400, 70), {}},
        {1, 327, ltrb(0, 75, 150, 95), ltrb(0, 125, 150, 140), ltrb(0, 90, 150, 130), ltrb(150, 70, 400, 145), {}},
    };
    twoOrThree(d, s, si, cells, 2, tahoma(14, 700), tahoma(30, 700), tahoma(80, 700));
    d.line(QPoint(0, 70), QPoint(400, 70), 2, kGrey);
    d.line(QPoint(150, 10), QPoint(150, 60), 2, kGrey);
    d.line(QPoint(150, 80), QPoint(150, 135), 2, kGrey);
}

void threePlenums(DrawList& d, const DryerState& s, bool si)
{
    const Cell cells[] = {
        {3, 325, ltrb(266, 0, 400, 20), ltrb(266, 50, 400, 70), ltrb(266, 20, 400, 60), ltrb(266, 70, 400, 140), {}},
        {2, 326, ltrb(133, 0, 266, 20), ltrb(133, 50, 266, 70), ltrb(133, 20, 266, 60), ltrb(133, 70, 266, 140), {}},
        {1, 327, ltrb(0, 0, 133, 20), ltrb(0, 50, 133, 70), ltrb(0, 20, 133, 60), ltrb(0, 70, 133, 140), {}},
    };
    twoOrThree(d, s, si, cells, 3, tahoma(12, 100), tahoma(25, 700), tahoma(40, 700));
    d.line(QPoint(133, 0), QPoint(133, 170), 2, kGrey);
    d.line(QPoint(266, 0), QPoint(266, 170), 2, kGrey);
}

void fourPlenums(DrawList& d, const DryerState& s, bool si)
{
    const Cell cells[] = {
        {4, 324, ltrb(202, 0, 290, 20), ltrb(280, 0, 400, 20), ltrb(200, 35, 270, 65), ltrb(200, 10, 385, 70),
         ltrb(200, 25, 270, 45)},
        {3, 325, ltrb(202, 73, 290, 90), ltrb(280, 73, 400, 90), ltrb(200, 110, 270, 140), ltrb(200, 83, 385, 143),
         ltrb(200, 100, 270, 120)},
        {2, 326, ltrb(1, 0, 90, 20), ltrb(80, 0, 200, 20), ltrb(0, 35, 70, 65), ltrb(0, 10, 195, 70),
         ltrb(0, 25, 70, 45)},
        {1, 327, ltrb(1, 73, 90, 90), ltrb(80, 73, 200, 90), ltrb(0, 110, 70, 140), ltrb(0, 83, 195, 143),
         ltrb(0, 100, 70, 120)},
    };
    const FontSpec titleFont = tahoma(16, 600);
    for (const Cell& c : cells) {
        stringText(d, c.title, c.titleRect, titleFont, kBlue, Align::left);
        stateText(d, plenumStateLine(s, c.n, true), c.stateRect, titleFont);
        stringText(d, 312, c.labelRect, tahoma(12, 100), kSetpointColour, Align::centre);
        d.text(plain(plenumSetpointF(s, c.n), si), 0, c.setpointRect, tahoma(25, 300), kSetpointColour,
               Align::centre);
        d.text(degrees(plenumTempF(s, c.n), si), 0, c.tempRect, tahoma(40, 600), kRed, Align::right);
    }
    d.line(QPoint(0, 70), QPoint(400, 70), 2, kGrey);
    d.line(QPoint(200, 0), QPoint(200, 170), 2, kGrey);
    for (int x : {270, 70}) {
        d.line(QPoint(x, 25), QPoint(x, 60), 1, kGrey);
        d.line(QPoint(x, 100), QPoint(x, 135), 1, kGrey);
    }
}

void sixPlenums(DrawList& d, const DryerState& s, bool si)
{
    const Cell cells[] = {
        {6, 322, ltrb(270, 0, 320, 20), ltrb(300, 20, 385, 35), ltrb(270, 45, 295, 75), ltrb(280, 35, 385, 70),
         ltrb(270, 28, 295, 58)},
        {5, 323, ltrb(270, 73, 320, 90), ltrb(300, 90, 385, 105), ltrb(270, 120, 295, 150), ltrb(280, 110, 385, 145),
         ltrb(270, 103, 295, 133)},
        {4, 324, ltrb(135, 0, 190, 20), ltrb(165, 20, 250, 35), ltrb(135, 45, 160, 75), ltrb(175, 35, 260, 70),
         ltrb(135, 28, 160, 58)},
        {3, 325, ltrb(135, 73, 190, 90), ltrb(165, 90, 250, 105), ltrb(135, 120, 160, 150), ltrb(175, 110, 260, 145),
         ltrb(135, 103, 160, 133)},
        {2, 326, ltrb(3, 0, 55, 20), ltrb(30, 20, 120, 35), ltrb(0, 45, 25, 75), ltrb(40, 35, 125, 70),
         ltrb(0, 28, 25, 58)},
        {1, 327, ltrb(3, 73, 55, 90), ltrb(30, 90, 120, 105), ltrb(0, 120, 25, 150), ltrb(40, 110, 125, 145),
         ltrb(0, 103, 25, 133)},
    };
    for (const Cell& c : cells) {
        stringText(d, c.title, c.titleRect, tahoma(12, 100), kBlue, Align::centre);
        stateText(d, plenumStateLine(s, c.n, true), c.stateRect, tahoma(12, 400));
        d.text(QStringLiteral("SP"), 0, c.labelRect, tahoma(16, 400), kYellow, Align::centre);
        d.text(plain(plenumSetpointF(s, c.n), si), 0, c.setpointRect, tahoma(16, 400), kYellow, Align::right);
        d.text(degrees(plenumTempF(s, c.n), si), 0, c.tempRect, tahoma(30, 600), kRed, Align::right);
    }
    d.line(QPoint(0, 70), QPoint(400, 70), 2, kGrey);
    d.line(QPoint(133, 0), QPoint(133, 170), 2, kGrey);
    d.line(QPoint(266, 0), QPoint(266, 170), 2, kGrey);
    for (int x : {30, 163, 300}) {
        d.line(QPoint(x, 25), QPoint(x, 60), 1, kGrey);
        d.line(QPoint(x, 100), QPoint(x, 135), 1, kGrey);
    }
}

} // namespace

int plenumLayout(const DryerState& s)
{
    if (s.u8(off::dryerType225) & 0x20) // round bin
        return 1;
    switch (s.u8(off::fanHeaterCount)) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 3;
    case 3: return 4;
    case 4: return 6;
    default: return 0;
    }
}

StateLine plenumStateLine(const DryerState& s, int n, bool valueForm)
{
    const uint8_t i143 = info143(s, n), i131 = info131(s, n), st = statusBits(s, n);
    if (i143 & 0x01)
        return {314, kGreen};
    if (i143 & 0x02)
        return {315, kRed};
    if (valueForm) {
        const int t = plenumTempF(s, n);
        if (t >= 261)
            return {316, kOrange};
        if (t < -35)
            return {317, kOrange};
    } else {
        if (i131 & 0x20)
            return {316, kOrange};
        if (i131 & 0x10)
            return {317, kOrange};
    }
    if (!(st & 0x02))
        return {319, kGreen};
    if (!(st & 0x04))
        return {320, kBlue};
    return {321, kRed};
}

DrawList plenumViewDrawing(const DryerState& s, bool si)
{
    DrawList d;
    d.fill = Qt::black;
    switch (plenumLayout(s)) {
    case 1: onePlenum(d, s, si); break;
    case 2: twoPlenums(d, s, si); break;
    case 3: threePlenums(d, s, si); break;
    case 4: fourPlenums(d, s, si); break;
    case 6: sixPlenums(d, s, si); break;
    default: break;
    }
    return d;
}

PlenumView::PlenumView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CUSTOM_VIEW_WINDOW"));
    setProperty("clientTop", platform::kCaptionBarHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // It has no controls and ignores touches.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PlenumView::paintEvent(QPaintEvent*)
{
    const QString caption = textOr(328, " PLENUM(S)");
    setWindowTitle(caption);
    QPainter p(this);
    drawCaptionBar(p, width(), caption);
    const QRect client(0, platform::kCaptionBarHeight, width(), height() - platform::kCaptionBarHeight);
    p.setClipRect(client);
    paintDrawList(p, plenumViewDrawing(dryer::dryerState(), dryer::decoderState().siUnits.load() != 0), client);
}

PlenumView* createPlenumView(QWidget* mainWindow)
{
    auto* view = new PlenumView(mainWindow);
    view->setGeometry(240, 245, 400, 175);
    view->hide();
    return view;
}

} // namespace screens
