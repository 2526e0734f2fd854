// The plenum view: per fan/heater the plenum temperature, its setpoint and a state line.
#include "status/PlenumView.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "platform/WindowMetrics.h"

#include <QPainter>
#include <QPaintEvent>

namespace screens {

using dryer::DryerState;
namespace off = dryer::off;
namespace bits = dryer::bits;
using screen::Align;
using screen::DrawList;
using screen::FontSpec;
using screen::tahoma;
using namespace screen::colour;

namespace {

// The table entry is picked by n, counted from 1, with 2 as the last argument for the temperature
// tables and 1 for the byte tables below. The value stays in whole degrees Fahrenheit; conversion
// waits until the text is made.
int plenumTempF(const DryerState& s, int n) { return s.tempF(off::fanHeaterEntry(off::plenumTemp, n, 2)); }
int plenumSetpointF(const DryerState& s, int n) { return s.tempF(off::fanHeaterEntry(off::plenumSetpoint, n, 2)); }
uint8_t info143(const DryerState& s, int n) { return s.u8(off::fanHeaterEntry(off::fanHeaterInfo143, n, 1)); }
uint8_t info131(const DryerState& s, int n) { return s.u8(off::fanHeaterEntry(off::fanHeaterInfo131, n, 1)); }
uint8_t statusBits(const DryerState& s, int n) { return s.u8(off::fanHeaterEntry(off::fanHeaterStatus, n, 1)); }

// "%d %cF " / "%d %cC ".
QString degreesSpaced(int fahrenheit, bool si)
{
    // With si set, 140 F gives 60, a space, the degree sign, C and a closing space. That last
    // space is part of the text, so it also holds a right-aligned value off the edge of its
    // rectangle.
    return QString::number(screen::shownDegrees(fahrenheit, si)) + QLatin1Char(' ') + screen::degreeSign() + screen::unitLetter(si) +
           QLatin1Char(' ');
}
QString plain(int fahrenheit, bool si) { return QString::number(screen::shownDegrees(fahrenheit, si)); }

void stringText(DrawList& d, int number, const QRect& r, const FontSpec& f, const QColor& c, Align a)
{
    // The number goes into the item along with the resolved text, so a drawn text can be traced
    // back to its language string. Values built by the program pass 0 instead.
    d.text(screen::T(number), number, r, f, c, a);
}

void stateText(DrawList& d, const StateLine& line, const QRect& r, const FontSpec& f)
{
    stringText(d, line.stringNumber, r, f, line.colour, Align::centre);
}

// Draws the layout for a single plenum and reads entry 1 throughout. It has its own state chain
// instead of using plenumStateLine, because the first two states take two text lines here and a
// round bin has one state more.
void onePlenum(DrawList& d, const DryerState& s, bool si)
{
    const FontSpec small = tahoma(14, 600);
    stringText(d, 312, screen::rectLTRB(0, 0, 150, 20), small, olive, Align::centre);

    const uint8_t i143 = info143(s, 1), i131 = info131(s, 1), st = statusBits(s, 1);
    // The first matching test wins, so the order is the priority. With both low bits set, i143 =
    // 0x03, the green pair 313 and 314 is drawn and the red pair is never reached.
    if (i143 & 0x01) {
        stringText(d, 313, screen::rectLTRB(0, 90, 100, 110), small, green, Align::centre);
        stringText(d, 314, screen::rectLTRB(0, 110, 150, 130), small, green, Align::centre);
    } else if (i143 & 0x02) {
        stringText(d, 313, screen::rectLTRB(0, 90, 100, 110), small, red, Align::centre);
        stringText(d, 315, screen::rectLTRB(0, 110, 150, 130), small, red, Align::centre);
    } else if (i131 & 0x20) {
        stringText(d, 316, screen::rectLTRB(0, 110, 150, 130), small, orange, Align::centre);
    } else if (i131 & 0x10) {
        stringText(d, 317, screen::rectLTRB(0, 110, 150, 130), small, orange, Align::centre);
    } else {
        const QRect r = screen::rectLTRB(0, 100, 150, 120);
        const uint8_t type = s.u8(off::dryerType225);
        // Bit 0x02 clear gives 319. With it set, a round bin whose burnerOnShown bit is also set
        // shows 318 whatever bit 0x04 says; otherwise 0x04 decides. So on other dryers st = 0x02
        // gives the blue 320 and st = 0x06 the red 321.
        if (!(st & 0x02))
            stringText(d, 319, r, small, green, Align::centre);
        else if ((type & bits::dryerType225::roundBin) && (type & bits::dryerType225::burnerOnShown))
            stringText(d, 318, r, small, red, Align::centre);
        else if (!(st & 0x04))
            stringText(d, 320, r, small, blue, Align::centre);
        else
            stringText(d, 321, r, small, red, Align::centre);
    }

    const int sp1 = plenumSetpointF(s, 1);
    const int extra2 = s.tempF(off::plenumSetpointExtra2);
    // Both conditions are needed: drying mode 1 and the dualPlenum bit. In any other case the
    // second setpoint is not drawn and the single one appears in olive.
    const bool dualBatch = s.u8(off::dryingMode) == 1 && (s.u8(off::modeBits257) & bits::modeBits257::dualPlenum);
    if (dualBatch) {
        // Bit 0x10 selects which of the two setpoints is shown large. Its colour matches the small
        // figure below, blue for extra2 and red for sp1, so the reader can tell which one is in
        // force.
        if (i143 & 0x10)
            d.text(degreesSpaced(extra2, si), 0, screen::rectLTRB(0, 15, 150, 75), tahoma(40, 700), blue, Align::centre);
        else
            d.text(degreesSpaced(sp1, si), 0, screen::rectLTRB(0, 15, 150, 75), tahoma(40, 700), red, Align::centre);
        const QString lead = QStringLiteral(" ");
        // Both small setpoints share one rectangle, one aligned left and the other right. The
        // leading space moves the left one off the window edge.
        d.text(lead + degreesSpaced(sp1, si), 0, screen::rectLTRB(0, 50, 150, 70), tahoma(16, 400), red, Align::left);
        d.text(lead + degreesSpaced(extra2, si), 0, screen::rectLTRB(0, 50, 150, 70), tahoma(16, 400), blue, Align::right);
    } else {
        d.text(degreesSpaced(sp1, si), 0, screen::rectLTRB(0, 15, 150, 75), tahoma(40, 700), olive, Align::centre);
    }
    d.text(degreesSpaced(plenumTempF(s, 1), si), 0, screen::rectLTRB(150, 0, 400, 120), tahoma(80, 700), red, Align::centre);

    // The client area is 155 pixels high, so a divider ending at 170 or 175 simply runs out
    // through the bottom edge.
    d.line(QPoint(0, 70), QPoint(150, 70), 2, dividerGrey);
    d.line(QPoint(150, 0), QPoint(150, 175), 2, dividerGrey);
}

// One column (or cell) of a multi-plenum layout.
struct Cell {
    int n;
    // In the tables below the title string is 328 - n, for example 327 for n = 1 and 322 for n =
    // 6. A cell with a different n needs its title changed with it.
    int title;
    QRect titleRect, stateRect, setpointRect, tempRect;
    QRect labelRect; // four and six plenums: the setpoint's label
};

// Shared by the two layouts that differ just in rectangles and fonts. It asks for the bit form of
// the state line, and count must equal the length of the array behind cells, since the pointer
// carries no size.
void twoOrThree(DrawList& d, const DryerState& s, bool si, const Cell* cells, int count, const FontSpec& titleFont,
                const FontSpec& setpointFont, const FontSpec& tempFont)
{
    for (int i = 0; i < count; ++i) {
        const Cell& c = cells[i];
        stringText(d, c.title, c.titleRect, titleFont, blue, Align::centre);
        stateText(d, plenumStateLine(s, c.n, false), c.stateRect, titleFont);
        const int sp = plenumSetpointF(s, c.n);
        d.text(QStringLiteral("SP:  ") + degreesSpaced(sp, si), 0, c.setpointRect, setpointFont, olive,
               Align::centre);
        d.text(screen::temperatureText(plenumTempF(s, c.n), si), 0, c.tempRect, tempFont, red, Align::centre);
    }
}

void twoPlenums(DrawList& d, const DryerState& s, bool si)
{
    // Fan/heater 2 has the upper row and 1 the lower one. The setpoint and state sit left of x =
    // 150, the temperature right of it.
    const Cell cells[] = {
        {2, 326, screen::rectLTRB(0, 0, 150, 20), screen::rectLTRB(0, 53, 150, 70), screen::rectLTRB(0, 15, 150, 55), screen::rectLTRB(150, 0, 400, 70), {}},
        {1, 327, screen::rectLTRB(0, 75, 150, 95), screen::rectLTRB(0, 125, 150, 140), screen::rectLTRB(0, 90, 150, 130), screen::rectLTRB(150, 70, 400, 145), {}},
    };
    twoOrThree(d, s, si, cells, 2, tahoma(14, 700), tahoma(30, 700), tahoma(80, 700));
    d.line(QPoint(0, 70), QPoint(400, 70), 2, dividerGrey);
    d.line(QPoint(150, 10), QPoint(150, 60), 2, dividerGrey);
    d.line(QPoint(150, 80), QPoint(150, 135), 2, dividerGrey);
}

void threePlenums(DrawList& d, const DryerState& s, bool si)
{
    // Three columns split at 133 and 266, numbered from right to left: fan/heater 1 is on the left
    // and 3 on the right.
    const Cell cells[] = {
        {3, 325, screen::rectLTRB(266, 0, 400, 20), screen::rectLTRB(266, 50, 400, 70), screen::rectLTRB(266, 20, 400, 60), screen::rectLTRB(266, 70, 400, 140), {}},
        {2, 326, screen::rectLTRB(133, 0, 266, 20), screen::rectLTRB(133, 50, 266, 70), screen::rectLTRB(133, 20, 266, 60), screen::rectLTRB(133, 70, 266, 140), {}},
        {1, 327, screen::rectLTRB(0, 0, 133, 20), screen::rectLTRB(0, 50, 133, 70), screen::rectLTRB(0, 20, 133, 60), screen::rectLTRB(0, 70, 133, 140), {}},
    };
    twoOrThree(d, s, si, cells, 3, tahoma(12, 100), tahoma(25, 700), tahoma(40, 700));
    d.line(QPoint(133, 0), QPoint(133, 170), 2, dividerGrey);
    d.line(QPoint(266, 0), QPoint(266, 170), 2, dividerGrey);
}

void fourPlenums(DrawList& d, const DryerState& s, bool si)
{
    // A grid of two by two: even numbers on top, odd ones below, with 2 and 1 in the left half and
    // 4 and 3 in the right. Each temperature rectangle spans nearly the whole cell and overlaps
    // the setpoint's; aligning the temperature right is what keeps the two figures apart.
    const Cell cells[] = {
        {4, 324, screen::rectLTRB(202, 0, 290, 20), screen::rectLTRB(280, 0, 400, 20), screen::rectLTRB(200, 35, 270, 65), screen::rectLTRB(200, 10, 385, 70),
         screen::rectLTRB(200, 25, 270, 45)},
        {3, 325, screen::rectLTRB(202, 73, 290, 90), screen::rectLTRB(280, 73, 400, 90), screen::rectLTRB(200, 110, 270, 140), screen::rectLTRB(200, 83, 385, 143),
         screen::rectLTRB(200, 100, 270, 120)},
        {2, 326, screen::rectLTRB(1, 0, 90, 20), screen::rectLTRB(80, 0, 200, 20), screen::rectLTRB(0, 35, 70, 65), screen::rectLTRB(0, 10, 195, 70),
         screen::rectLTRB(0, 25, 70, 45)},
        {1, 327, screen::rectLTRB(1, 73, 90, 90), screen::rectLTRB(80, 73, 200, 90), screen::rectLTRB(0, 110, 70, 140), screen::rectLTRB(0, 83, 195, 143),
         screen::rectLTRB(0, 100, 70, 120)},
    };
    const FontSpec titleFont = tahoma(16, 600);
    for (const Cell& c : cells) {
        stringText(d, c.title, c.titleRect, titleFont, blue, Align::left);
        stateText(d, plenumStateLine(s, c.n, true), c.stateRect, titleFont);
        stringText(d, 312, c.labelRect, tahoma(12, 100), olive, Align::centre);
        // The setpoint is a bare number here, as its rectangle is just 70 pixels wide. The label
        // above it says what it is, and the unit letter is left out.
        d.text(plain(plenumSetpointF(s, c.n), si), 0, c.setpointRect, tahoma(25, 300), olive,
               Align::centre);
        d.text(screen::temperatureText(plenumTempF(s, c.n), si), 0, c.tempRect, tahoma(40, 600), red, Align::right);
    }
    d.line(QPoint(0, 70), QPoint(400, 70), 2, dividerGrey);
    d.line(QPoint(200, 0), QPoint(200, 170), 2, dividerGrey);
    // Short dividers between setpoint and temperature, one for each of the four cells. They follow
    // the right edge of the setpoint rectangles, so the two must move together.
    for (int x : {270, 70}) {
        d.line(QPoint(x, 25), QPoint(x, 60), 1, dividerGrey);
        d.line(QPoint(x, 100), QPoint(x, 135), 1, dividerGrey);
    }
}

void sixPlenums(DrawList& d, const DryerState& s, bool si)
{
    // Three columns of two cells, again with even numbers on top and odd ones below: 2 and 1 left,
    // 4 and 3 in the middle, 6 and 5 right.
    const Cell cells[] = {
        {6, 322, screen::rectLTRB(270, 0, 320, 20), screen::rectLTRB(300, 20, 385, 35), screen::rectLTRB(270, 45, 295, 75), screen::rectLTRB(280, 35, 385, 70),
         screen::rectLTRB(270, 28, 295, 58)},
        {5, 323, screen::rectLTRB(270, 73, 320, 90), screen::rectLTRB(300, 90, 385, 105), screen::rectLTRB(270, 120, 295, 150), screen::rectLTRB(280, 110, 385, 145),
         screen::rectLTRB(270, 103, 295, 133)},
        {4, 324, screen::rectLTRB(135, 0, 190, 20), screen::rectLTRB(165, 20, 250, 35), screen::rectLTRB(135, 45, 160, 75), screen::rectLTRB(175, 35, 260, 70),
         screen::rectLTRB(135, 28, 160, 58)},
        {3, 325, screen::rectLTRB(135, 73, 190, 90), screen::rectLTRB(165, 90, 250, 105), screen::rectLTRB(135, 120, 160, 150), screen::rectLTRB(175, 110, 260, 145),
         screen::rectLTRB(135, 103, 160, 133)},
        {2, 326, screen::rectLTRB(3, 0, 55, 20), screen::rectLTRB(30, 20, 120, 35), screen::rectLTRB(0, 45, 25, 75), screen::rectLTRB(40, 35, 125, 70),
         screen::rectLTRB(0, 28, 25, 58)},
        {1, 327, screen::rectLTRB(3, 73, 55, 90), screen::rectLTRB(30, 90, 120, 105), screen::rectLTRB(0, 120, 25, 150), screen::rectLTRB(40, 110, 125, 145),
         screen::rectLTRB(0, 103, 25, 133)},
    };
    for (const Cell& c : cells) {
        stringText(d, c.title, c.titleRect, tahoma(12, 100), blue, Align::centre);
        stateText(d, plenumStateLine(s, c.n, true), c.stateRect, tahoma(12, 400));
        d.text(QStringLiteral("SP"), 0, c.labelRect, tahoma(16, 400), yellow, Align::centre);
        d.text(plain(plenumSetpointF(s, c.n), si), 0, c.setpointRect, tahoma(16, 400), yellow, Align::right);
        d.text(screen::temperatureText(plenumTempF(s, c.n), si), 0, c.tempRect, tahoma(30, 600), red, Align::right);
    }
    d.line(QPoint(0, 70), QPoint(400, 70), 2, dividerGrey);
    d.line(QPoint(133, 0), QPoint(133, 170), 2, dividerGrey);
    d.line(QPoint(266, 0), QPoint(266, 170), 2, dividerGrey);
    // These dividers lie a few pixels right of the setpoint rectangles, which end at 25, 160 and
    // 295.
    for (int x : {30, 163, 300}) {
        d.line(QPoint(x, 25), QPoint(x, 60), 1, dividerGrey);
        d.line(QPoint(x, 100), QPoint(x, 135), 1, dividerGrey);
    }
}

} // namespace

// A round bin has one plenum whatever the count byte says. Otherwise the byte is a code, not the
// number itself: 0 to 3 stand for one more than their value, while 4 stands for six. From 5 up the
// result is 0, and only the background is drawn.
int plenumLayout(const DryerState& s)
{
    if (s.u8(off::dryerType225) & bits::dryerType225::roundBin)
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

// Tests run from highest to lowest priority and the first hit returns, so a condition further down
// stays hidden behind one above it. The two low bits of i143 outrank the temperature limits, and
// those outrank the status bits.
StateLine plenumStateLine(const DryerState& s, int n, bool valueForm)
{
    const uint8_t i143 = info143(s, n), i131 = info131(s, n), st = statusBits(s, n);
    if (i143 & 0x01)
        return {314, green};
    if (i143 & 0x02)
        return {315, red};
    if (valueForm) {
        const int t = plenumTempF(s, n);
        // The limits are in Fahrenheit, before any conversion, so the unit setting cannot change
        // the state. 261 gives string 316 but 260 does not; -36 gives 317 but -35 does not.
        if (t >= 261)
            return {316, orange};
        if (t < -35)
            return {317, orange};
    } else {
        if (i131 & 0x20)
            return {316, orange};
        if (i131 & 0x10)
            return {317, orange};
    }
    // Reached when nothing above applied. Bit 0x04 counts only once 0x02 is set: st = 0x04 still
    // gives 319.
    if (!(st & 0x02))
        return {319, green};
    if (!(st & 0x04))
        return {320, blue};
    return {321, red};
}

DrawList plenumViewDrawing(const DryerState& s, bool si)
{
    DrawList d;
    // The fill is set before the layout is chosen, so an unknown layout still clears the window to
    // black.
    d.fill = black;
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

PlenumView::PlenumView(QWidget* parent) : DrawnWindow(parent, true)
{
    setObjectName(QStringLiteral("CUSTOM_VIEW_WINDOW"));
    setProperty("clientTop", platform::kCaptionBarHeight);
    // Qt no longer clears the background with this attribute, so painting has to cover the window
    // itself; the black fill does that for the client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // It has no controls and ignores touches.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

const DrawList& PlenumView::drawing()
{
    // The key is empty because the list depends on nothing the caller passes: the lambda reads the
    // dryer state and the unit setting itself.
    return view_.get({}, [] { return plenumViewDrawing(dryer::dryerState(), dryer::decoderState().siUnits.load() != 0); });
}

// The caption is looked up with the same string and fallback as in paintEvent; the two calls have
// to agree.
void PlenumView::refreshChanged() { updateChanges(drawing(), screen::textOr(328, " PLENUM(S)")); }

void PlenumView::paintEvent(QPaintEvent* event)
{
    const QString caption = screen::textOr(328, " PLENUM(S)");
    // The title is set again on each paint, so it follows a change of the language texts.
    setWindowTitle(caption);
    paintDrawing(event, drawing(), caption);
}

PlenumView* createPlenumView(QWidget* mainWindow)
{
    auto* view = new PlenumView(mainWindow);
    // The height of 175 is the client area of 155 plus the caption. The parent widget owns the
    // view, and the caller decides when to show it.
    view->setGeometry(240, 245, 400, 175);
    view->hide();
    return view;
}

} // namespace screens
