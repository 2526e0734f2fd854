// TEMP_SELECT_WINDOW: the plenum and grain temperature setpoints.
#include "setup/SetpointScreens.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "screen/ScreenHub.h"
#include "text/Text.h"
#include "platform/WindowMetrics.h"

#include <QPainter>
#include <QPaintEvent>

namespace setup {

using screen::Align;
using screen::DrawList;
namespace off = dryer::off;
namespace bits = dryer::bits;

namespace {

// Indexed by the value of TempSetpoint, so the rows must stay in the order of that enum. The
// columns are the offset in the dryer state, the item, and the minimum, maximum and default in
// Fahrenheit.
const TempSetpointDef kSetpoints[] = {
    {off::fanHeaterEntry(off::plenumSetpoint, 1, 2), dryer::itemPlenumSetpoint1, 50, 250, 180},
    {off::fanHeaterEntry(off::plenumSetpoint, 2, 2), dryer::itemPlenumSetpoint2, 50, 250, 180},
    {off::fanHeaterEntry(off::plenumSetpoint, 3, 2), dryer::itemPlenumSetpoint3, 50, 250, 180},
    {off::fanHeaterEntry(off::plenumSetpoint, 4, 2), dryer::itemPlenumSetpoint4, 50, 250, 180},
    {off::fanHeaterEntry(off::plenumSetpoint, 5, 2), dryer::itemPlenumSetpoint5, 50, 250, 180},
    {off::fanHeaterEntry(off::plenumSetpoint, 6, 2), dryer::itemPlenumSetpoint6, 50, 250, 180},
    {off::plenumSetpointExtra2, dryer::itemPlenumSetpointExtra2, 50, 250, 180}, // plenum low
    {off::plenumSetpointExtra1, dryer::itemPlenumSetpointExtra1, 50, 250, 180}, // plenum 2 low
    {off::grainTempSetpoint, dryer::itemGrainTempSetpoint, 50, 160, 105},
    {off::grainTempSetpoint2, dryer::itemGrainTempSetpoint2, 50, 180, 120},      // grain high
    {off::grainTempSetpoint3, dryer::itemGrainTempSetpoint3, 50, 180, 105},      // grain low
};

// Indexed by TempButton, in the same order as the enum. Several rows share a place, such as plenum
// 1 and plenum low at (3, 135); tempButtonVisibility() shows only one of the two sets in drying
// modes 0 and 1.
const TempButtonDef kButtons[] = {
    {34853, 17, QRect(3, 135, 180, 50)},  // plenum 1
    {34852, 16, QRect(3, 70, 180, 50)},   // plenum 2
    {34851, 15, QRect(3, 5, 180, 50)},    // plenum 3
    {34850, 14, QRect(323, 135, 180, 50)}, // plenum 4
    {34849, 13, QRect(323, 70, 180, 50)}, // plenum 5
    {34848, 12, QRect(323, 5, 180, 50)},  // plenum 6
    {36969, 20, QRect(3, 135, 180, 50)},  // plenum low
    {36970, 19, QRect(3, 70, 180, 50)},   // plenum high
    {36971, 70, QRect(323, 135, 180, 50)}, // plenum 2 low
    {36972, 71, QRect(323, 70, 180, 50)}, // plenum 2 high
    {34854, 18, QRect(3, 35, 200, 50)},   // grain
    {36966, 21, QRect(3, 25, 127, 25)},   // grain high
    {36967, 22, QRect(3, 75, 127, 25)},   // grain low
};

const screen::FontSpec kValueFont = screen::defaultFace(30, 900);

struct Modes {
    uint8_t mode, count;
    bool typeBit, dual;
};
// Collects the four values that decide which buttons and setpoints are shown. A count of 0 still
// means one plenum, so the count runs one behind: 1 gives two plenums and 3 gives four, while 4
// gives six.
Modes modesOf(const dryer::DryerState& s)
{
    return Modes{s.u8(off::dryingMode), s.u8(off::fanHeaterCount), (s.u8(off::dryerType225) & bits::dryerType225::roundBin) != 0,
                 (s.u8(off::modeBits257) & bits::modeBits257::dualPlenum) != 0};
}

// " %3d %cF " (or C) of a setpoint at a point.
void value(DrawList& d, const dryer::DryerState& s, TempSetpoint which, int x, int y, bool si)
{
    // Setpoints are held in Fahrenheit, and the conversion happens only for display.
    const int f = s.tempF(tempSetpointDef(which).offset);
    // The number is padded to three places, so 75 and 180 take the same number of characters and
    // the unit follows at the same position.
    d.textAt(QString::asprintf(" %3d ", screen::shownDegrees(f, si)) + screen::degreeSign() +
                 screen::unitLetter(si) + QLatin1Char(' '),
             0, QPoint(x, y), kValueFont, screen::colour::blue);
}

size_t idx(TempButton b) { return static_cast<size_t>(b); }

} // namespace

const TempSetpointDef& tempSetpointDef(TempSetpoint which) { return kSetpoints[static_cast<size_t>(which)]; }
const TempButtonDef& tempButtonDef(TempButton b) { return kButtons[idx(b)]; }

TempButtonVisibility tempButtonVisibility(const dryer::DryerState& s, const TempButtonVisibility& previous)
{
    // Starts from the previous result because modes other than 0 and 1 set only the grain buttons
    // below; the plenum buttons then stay as they were.
    TempButtonVisibility v = previous;
    const Modes m = modesOf(s);
    // Shows the six plenum buttons by count. With useTypeBit, the roundBin bit also hides plenums
    // 2 and 3: a count of 2 with the bit set shows only plenum 1 in mode 0, but plenums 1 to 3 in
    // mode 1, which passes false.
    auto sixByCount = [&](bool useTypeBit) {
        const bool typeOk = !useTypeBit || !m.typeBit;
        v[idx(TempButton::plenum1)] = true;
        v[idx(TempButton::plenum2)] = m.count >= 1 && typeOk;
        v[idx(TempButton::plenum3)] = m.count >= 2 && typeOk;
        v[idx(TempButton::plenum4)] = m.count >= 3;
        // Plenums 5 and 6 appear together at a count of 4; no count shows five.
        v[idx(TempButton::plenum5)] = m.count >= 4;
        v[idx(TempButton::plenum6)] = m.count >= 4;
    };
    // The low and high buttons of a plenum come and go as a pair.
    auto dualButtons = [&](bool low, bool low2) {
        v[idx(TempButton::plenumLow)] = low;
        v[idx(TempButton::plenumHigh)] = low;
        v[idx(TempButton::plenum2Low)] = low2;
        v[idx(TempButton::plenum2High)] = low2;
    };
    if (m.mode == 0) {
        dualButtons(false, false);
        sixByCount(true);
    } else if (m.mode == 1) {
        // Clears the six buttons by walking the enum, so plenum1 to plenum6 must stay consecutive.
        // The dual branch relies on this, because it sets only the low and high buttons, which lie
        // in the same places.
        for (size_t i = idx(TempButton::plenum1); i <= idx(TempButton::plenum6); ++i)
            v[i] = false;
        if (m.dual)
            dualButtons(true, m.count >= 1);
        else {
            dualButtons(false, false);
            sixByCount(false);
        }
    }
    // The single grain button and the high and low pair exclude each other in every mode, and this
    // part does not depend on the previous result.
    const bool dualGrain = m.mode == 1 && m.dual;
    v[idx(TempButton::grain)] = !dualGrain;
    v[idx(TempButton::grainHigh)] = dualGrain;
    v[idx(TempButton::grainLow)] = dualGrain;
    return v;
}

TempSetpoint tempButtonSetpoint(TempButton b, uint8_t dryingMode)
{
    switch (b) {
    case TempButton::plenum1:
    // A plenum's high button edits the same setpoint as its ordinary button; only the low values
    // have entries of their own.
    case TempButton::plenumHigh: return TempSetpoint::plenum1;
    case TempButton::plenum2:
    case TempButton::plenum2High: return TempSetpoint::plenum2;
    case TempButton::plenum3: return TempSetpoint::plenum3;
    case TempButton::plenum4: return TempSetpoint::plenum4;
    case TempButton::plenum5: return TempSetpoint::plenum5;
    case TempButton::plenum6: return TempSetpoint::plenum6;
    case TempButton::plenumLow: return TempSetpoint::plenumLow;
    case TempButton::plenum2Low: return TempSetpoint::plenum2Low;
    // In mode 3 the single grain button stands for the high grain setpoint, so its editor gets the
    // range 50 to 180 with default 120 instead of 50 to 160 with default 105.
    case TempButton::grain: return dryingMode == 3 ? TempSetpoint::grainHigh : TempSetpoint::grain;
    case TempButton::grainHigh: return TempSetpoint::grainHigh;
    case TempButton::grainLow:
    default: return TempSetpoint::grainLow;
    }
}

// Uses the same count limits as the visibility rule but looks at neither the mode nor the roundBin
// bit. With a count of 2, plenum 3 is accepted and plenum 4 refused.
bool tempButtonPressAllowed(TempButton b, uint8_t count)
{
    switch (b) {
    case TempButton::plenum6:
    case TempButton::plenum5: return count >= 4;
    case TempButton::plenum4: return count >= 3;
    case TempButton::plenum3: return count >= 2;
    case TempButton::plenum2:
    case TempButton::plenum2Low:
    case TempButton::plenum2High: return count >= 1;
    // Plenum 1, its low and high buttons and the grain buttons do not depend on the count.
    default: return true;
    }
}

DrawList plenumPanelDrawing(const dryer::DryerState& s, bool si)
{
    DrawList d;
    const Modes m = modesOf(s);
    // A value only beside its shown button: in staged batch with dual plenums the
    // places of plenums 3 to 6 belong to the dual-mode buttons or to nothing. (Other
    // modes keep their buttons as they were; their values follow the count alone.)
    TempButtonVisibility all;
    // With everything set beforehand, a mode that leaves the plenum buttons unchanged reports them
    // all as shown, so this test hides no value there.
    all.fill(true);
    const TempButtonVisibility shown = tempButtonVisibility(s, all);
    // In mode 1 with dual plenums, plenums 3 to 6 are not shown, so these calls draw nothing and
    // the right column is free for the values of plenum 2.
    const auto beside = [&](TempButton b, TempSetpoint which, int x, int y) {
        if (shown[idx(b)])
            value(d, s, which, x, y, si);
    };
    if (m.count == 4 && !m.typeBit) {
        beside(TempButton::plenum6, TempSetpoint::plenum6, 500, 10);
        beside(TempButton::plenum5, TempSetpoint::plenum5, 500, 75);
    }
    if (m.count >= 3 && !m.typeBit)
        beside(TempButton::plenum4, TempSetpoint::plenum4, 500, 140);
    if (m.count >= 2 && !m.typeBit)
        beside(TempButton::plenum3, TempSetpoint::plenum3, 180, 10);
    if (m.count >= 1 && !m.typeBit) {
        if (m.mode == 0) {
            value(d, s, TempSetpoint::plenum2, 180, 75, si);
        } else if (m.mode == 1 && m.dual) {
            // In dual mode plenum 2 moves to the right column, low at y 140 and high at y 75, each
            // five pixels below the top of its button.
            value(d, s, TempSetpoint::plenum2Low, 500, 140, si);
            value(d, s, TempSetpoint::plenum2, 500, 75, si);
        } else if (m.mode == 1) {
            value(d, s, TempSetpoint::plenum2, 180, 75, si);
        }
    }
    if (m.mode == 0) {
        value(d, s, TempSetpoint::plenum1, 180, 140, si);
    } else if (m.mode == 1 && m.dual) {
        // The left column has the same arrangement: the low value is at the bottom, and above it
        // the plenum 1 setpoint, which serves as the high one.
        value(d, s, TempSetpoint::plenumLow, 180, 140, si);
        value(d, s, TempSetpoint::plenum1, 180, 75, si);
    } else if (m.mode == 1) {
        value(d, s, TempSetpoint::plenum1, 180, 140, si);
    }
    return d;
}

DrawList grainPanelDrawing(const dryer::DryerState& s, bool si)
{
    DrawList d;
    const Modes m = modesOf(s);
    const screen::FontSpec font = screen::defaultFace(13, 400);
    d.textAt(screen::T(196), 196, QPoint(5, 5), font, screen::colour::black);
    // The explanation is put together from several program texts and wrapped as one, so its line
    // breaks do not depend on where each text ends.
    QString explanation;
    int lines;
    if (si) {
        explanation = screen::T(197) + QLatin1Char(' ') + screen::T(198) + QLatin1Char(' ') +
                      screen::T(199);
        lines = 4;
    } else {
        explanation = screen::T(200) + QLatin1Char(' ') + screen::T(201);
        lines = 3;
    }
    QString l;
    // The first argument is true only for the first line. The loop stops when no line is left or
    // the limit is reached, and any further text is not drawn. Lines are 15 pixels apart, so four
    // of them lie at y 30, 45, 60 and 75.
    for (int i = 0; i < lines && nextWrappedLine(i == 0, 40, explanation, &l); ++i)
        d.textAt(l, si ? 197 : 200, QPoint(310, 30 + 15 * i), font, screen::colour::red);

    if (m.mode == 1 && m.dual) {
        value(d, s, TempSetpoint::grainHigh, 200, 25, si);
        value(d, s, TempSetpoint::grainLow, 200, 75, si);
    } else {
        // Asks tempButtonSetpoint() as the editor does, so the number shown is the one a press
        // will edit, also in mode 3.
        value(d, s, tempButtonSetpoint(TempButton::grain, m.mode), 200, 42, si);
    }
    return d;
}

void editTempSetpoint(QWidget* tempScreen, TempButton b)
{
    dryer::DryerState& s = dryer::dryerState();
    // The count is tested again on the press, because the buttons are only brought up to date when
    // something paints and may lag behind the dryer state.
    if (!tempButtonPressAllowed(b, s.u8(off::fanHeaterCount)))
        return;
    // The mode is read now and not when the button was made, since it decides which grain setpoint
    // is meant.
    const TempSetpointDef& def = tempSetpointDef(tempButtonSetpoint(b, s.u8(off::dryingMode)));
    openTemperatureEditor(tempScreen,
                          temperatureRequestFor(s, def.offset, def.item, def.min, def.max, def.defaultValue));
}

TempSelectWindow::TempSelectWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TEMP_SELECT_WINDOW"));
    setProperty("clientTop", platform::kCaptionBarHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QPoint client(0, platform::kCaptionBarHeight);
    // The window owns both panels. They are stacked: the plenum panel takes the first 240 pixels
    // and the grain panel the next 150, which leaves room for the exit button at 395.
    plenum_ = new CaptionedPanel("PLENUM_SETPOINT_CHILD_WINDOW",
                                 " Plenum Temperature Setpoint Adjustment (Range = 50 to 250 F -> 10 to 120 C)", 194,
                                 QRect(0, 0, 630, 240).translated(client), this);
    grain_ = new CaptionedPanel("GRAIN_TEMP_SETPOINT_CHILD_WINDOW",
                                " Grain Temperature Setpoint Adjustment (Range = 50 to 150 F -> 10 to 71 C)", 195,
                                QRect(0, 240, 630, 150).translated(client), this);
    // Captures nothing, so the panels' callbacks can keep copies of it after the constructor has
    // returned. The unit is read on each paint, so a change shows at the next one.
    auto si = [] { return dryer::decoderState().siUnits.load() != 0; };
    // Each panel applies the visibility rule when it paints: the decoder repaints a
    // panel alone when a setpoint changes.
    plenum_->drawing = [this, si] {
        updateButtons();
        return plenumPanelDrawing(dryer::dryerState(), si());
    };
    grain_->drawing = [this, si] {
        updateButtons();
        return grainPanelDrawing(dryer::dryerState(), si());
    };

    // The index serves as enum value, table row and place in buttons_ at once, so all three must
    // have the same order and length.
    for (size_t i = 0; i < buttons_.size(); ++i) {
        const TempButton which = static_cast<TempButton>(i);
        const TempButtonDef& def = kButtons[i];
        // Relies on the three grain buttons coming last in the enum; a plenum button added after
        // them would land on the grain panel.
        CaptionedPanel* owner = which >= TempButton::grain ? grain_ : plenum_;
        auto* b = new PictureButton(def.id, def.bitmapEntry, owner);
        b->setText(QStringLiteral("SETUP"));
        // Table positions are relative to the panel's client area: plenum 1 at x 3 ends up at x 5
        // because of the two-pixel edge.
        b->setGeometry(def.rect.translated(CaptionedPanel::clientOrigin()));
        // Keeps the button from appearing with its parent before the visibility rule has shown it.
        b->hide();
        // The enum value is captured by copy because the loop variable is gone when the press
        // comes.
        b->onPress = [this, which] { editTempSetpoint(this, which); };
        buttons_[i] = b;
    }
    // Belongs to the window and not to a panel, so it is shifted by the caption bar only and takes
    // no part in the visibility rule.
    auto* exitButton = new PictureButton(34837, 41, this);
    exitButton->setText(QStringLiteral("SETUP"));
    exitButton->setGeometry(QRect(QPoint(240, 395) + client, QSize(159, 41)));
    exitButton->onPress = [this] { exit(); };
    // Must come after the loop, since updateButtons() uses every pointer in buttons_.
    updateButtons();
}

PictureButton* TempSelectWindow::button(int id) const
{
    // Searches all levels, because the setpoint buttons are children of the panels; a search of
    // direct children would find only the exit button.
    return findChild<PictureButton*>(screen::controlName(id));
}

void TempSelectWindow::updateButtons()
{
    // The last result is passed back in and replaced. After a change from mode 1 to mode 3, for
    // example, the plenum buttons stay as mode 1 left them while the grain buttons are set anew.
    visible_ = tempButtonVisibility(dryer::dryerState(), visible_);
    for (size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setVisible(visible_[i]);
}

void TempSelectWindow::exit()
{
    hide();
    // During the auto-start configuration this screen is one of its steps, so leaving it shows the
    // configuration window again and does not call the hub's return to the main screen.
    if (autoStartConfigActive()) {
        // Without a main window in the hub, the search starts at this window's parent.
        QWidget* top = screens::hub().mainWindow ? screens::hub().mainWindow : parentWidget();
        if (QWidget* wizard = top ? top->findChild<QWidget*>(QStringLiteral("AUTO_START_CONFIG_WINDOW")) : nullptr) {
            wizard->show();
            wizard->update();
        }
        return;
    }
    if (screens::hub().returnToMainScreen)
        screens::hub().returnToMainScreen();
}

void TempSelectWindow::paintEvent(QPaintEvent*)
{
    const QString caption = screen::textOr(193, " SELECT TEMPERATURE SETPOINT TO MODIFY - 02");
    setWindowTitle(caption);
    // The window's own paint applies the rule too, so the buttons are right whether the window or
    // just one of its panels is repainted.
    updateButtons();
    QPainter p(this);
    p.fillRect(rect(), screen::colour::black);
    screen::paintCaptionBar(p, width(), caption);
}

} // namespace setup
