// TIMER_SELECT_WINDOW: the load, out-of-grain, fan and unload timers.
#include "setup/SetpointScreens.h"

#include "screen/Helpers.h"
#include "screen/Palette.h"
#include "screen/ScreenHub.h"
#include "platform/WindowMetrics.h"

#include <QPainter>
#include <QPaintEvent>

namespace setup {

using screen::Align;
using screen::DrawList;
using screen::T;
using namespace screen::colour;
namespace off = dryer::off;
namespace bits = dryer::bits;

// The position of a row is the timer index that editTimerSetpoint takes and that the constructor's
// places table names, so inserting or moving a row means changing that table too. Row 3, the
// cool-down timer, shares the fan panel with row 2.
const std::array<TimerDef, 5> kTimerDefs = {{
    {"load startup delay", 34832, 7, off::loadDelaySetpoint, dryer::itemLoadDelaySetpoint, {10, 0, 1, 0, 0, 1}},
    {"out of grain timer", 34833, 10, off::outOfGrainSetpoint, dryer::itemOutOfGrainSetpoint, {30, 0, 8, 0, 0, 0}},
    {"fan delay", 34834, 8, off::fanDelaySetpoint, dryer::itemFanDelaySetpoint, {0, 25, 0, 3, 0, 1}},
    {"cool-down timer", 34838, 9, off::fanSetting269, dryer::itemFanSetting269, {60, 0, 0, 0, 0, 0}},
    {"unload cleanout delay", 34835, 11, off::unloadDelaySetpoint, dryer::itemUnloadDelaySetpoint,
     {10, 0, 1, 0, 0, 0}},
}};

namespace {

const screen::FontSpec kFont = screen::defaultFace(13, 400);

// A single-line text at a point, opaque on the panel's grey.
void line(DrawList& d, const QString& s, int stringNumber, int x, int y, const QColor& c)
{
    // textAt returns a reference to the item, so the assignments below change what gets drawn.
    screen::TextItem& t = d.textAt(s, stringNumber, QPoint(x, y), kFont, c);
    t.opaque = true;
    t.background = silver;
}

// Heading and the setpoint as "%03d %s" minutes and "%02d %s" seconds.
void setpointBlock(DrawList& d, const dryer::DryerState& s, int offset, int y)
{
    // Minutes and seconds are two adjacent bytes, at offset and offset + 1. Bytes 7 and 5 print as
    // "007 " and "05 " before their units. With y = 10 the heading is at 10, the minutes fill 25
    // to 40 and the seconds 40 to 55.
    line(d, T(49), 49, 215, y, blue);
    d.text(QString::asprintf("%03d ", s.u8(offset)) + T(50), 50, screen::rectLTRB(215, y + 15, 300, y + 30), kFont, red);
    d.text(QString::asprintf("%02d ", s.u8(offset + 1)) + T(51), 51, screen::rectLTRB(215, y + 30, 300, y + 45), kFont,
           red);
}

// The first `lines` lines of `text` wrapped at 40 characters, from (5, y) in steps.
void wrapped(DrawList& d, const QString& text, int stringNumber, int y, int step, int lines)
{
    // The flag is true for the first line alone, which starts the text from its beginning. The
    // loop ends at the line limit or when no text is left, whichever comes first.
    QString l;
    for (int i = 0; i < lines && nextWrappedLine(i == 0, 40, text, &l); ++i)
        d.textAt(l, stringNumber, QPoint(5, y + i * step), kFont, black);
}

} // namespace

DrawList timerPanelDrawing(TimerPanel panel, const dryer::DryerState& s, uint32_t previousLoadTime)
{
    // The state and the load time come in as arguments, so a panel's drawing can be made without a
    // widget. The callbacks set in the constructor supply the live values.
    DrawList d;
    switch (panel) {
    case TimerPanel::load:
        setpointBlock(d, s, off::loadDelaySetpoint, 10);
        d.textAt(T(52), 52, QPoint(5, 70), kFont, black);
        d.textAt(T(53), 53, QPoint(5, 90), kFont, black);
        d.textAt(T(54), 54, QPoint(5, 110), kFont, black);
        // The 1 is fixed text and is not read from kTimerDefs, so a change to the limits there
        // does not show here.
        line(d, T(55) + QStringLiteral(" = 1 ") + T(50), 55, 5, 125, purple);
        line(d, T(56), 56, 5, 140, indigo);
        break;
    case TimerPanel::outOfGrain:
        setpointBlock(d, s, off::outOfGrainSetpoint, 10);
        // While this bit is set, the notice takes the place of the previous load time. Its
        // literals carry string number 0 because they do not come from the text table.
        if (s.u8(off::dryerStatus179) & bits::dryerStatus179::loadNotAutomatic) {
            line(d, QStringLiteral("Previous Load Timer is only"), 0, 5, 60, darkGreen);
            line(d, QStringLiteral("functional when load is in Auto"), 0, 5, 75, darkGreen);
        } else {
            line(d, T(57), 57, 5, 60, darkGreen);
            // previousLoadTime is in seconds: 125 gives 002 minutes and 05 seconds.
            line(d,
                 T(50) + QString::asprintf(": %03u     ", previousLoadTime / 60) + T(51) +
                     QString::asprintf(": %02u", previousLoadTime % 60),
                 50, 5, 75, darkGreen);
        }
        d.textAt(T(60), 60, QPoint(5, 90), kFont, black);
        d.textAt(T(61), 61, QPoint(5, 110), kFont, black);
        line(d, T(55) + QStringLiteral(" = 8 ") + T(50), 55, 5, 125, purple);
        line(d, T(62), 62, 5, 140, indigo);
        break;
    case TimerPanel::fan:
        // This panel holds two setpoints, so the blocks sit tighter than on the others. The first
        // block ends at y = 48 and its two wrapped lines start at 51 and 65, which leaves room for
        // the second block at 80.
        setpointBlock(d, s, off::fanDelaySetpoint, 3);
        wrapped(d, T(65), 65, 51, 14, 2);
        setpointBlock(d, s, off::fanSetting269, 80);
        wrapped(d, T(66), 66, 128, 14, 2);
        break;
    case TimerPanel::unload:
        setpointBlock(d, s, off::unloadDelaySetpoint, 10);
        // The two texts are joined before wrapping, so that line breaks fall as in one paragraph.
        // Three lines at 65, 80 and 95 stay above the line at 125.
        wrapped(d, T(67) + QLatin1Char(' ') + T(68), 67, 65, 15, 3);
        line(d, T(55) + QStringLiteral(" = 1 ") + T(50), 55, 5, 125, purple);
        line(d, T(69), 69, 5, 140, indigo);
        break;
    }
    return d;
}

void editTimerSetpoint(QWidget* parent, int index)
{
    // An index outside the table, such as -1 or 5, opens nothing.
    if (index < 0 || index >= static_cast<int>(kTimerDefs.size()))
        return;
    const TimerDef& def = kTimerDefs[index];
    openTimerEditor(parent, timerRequestFor(dryer::dryerState(), def.offset, def.item, def.limits));
    // No repaint here: the decoder repaints the value when the dryer reports it.
}

TimerSelectWindow::TimerSelectWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TIMER_SELECT_WINDOW"));
    setProperty("clientTop", platform::kCaptionBarHeight);
    // Qt does not clear the background of a widget with this attribute, so paintEvent has to cover
    // the whole area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The positions below are measured from under the caption bar; adding client turns them into
    // window coordinates.
    const QPoint client(0, platform::kCaptionBarHeight);
    struct PanelDef {
        const char* className;
        const char* caption;
        int title;
        QRect rect;
    };
    const PanelDef defs[4] = {
        {"LOAD_DELAY_CHILD_WINDOW", " Load Startup Delay", 45, QRect(0, 0, 314, 190)},
        {"OUT_OF_GRAIN_CHILD_WINDOW", " Out of Grain Timer", 46, QRect(316, 0, 314, 190)},
        {"FAN_DELAY_CHILD_WINDOW", " Fan Setup", 47, QRect(0, 191, 314, 190)},
        {"UNLOAD_DELAY_CHILD_WINDOW", " Unload Cleanout Delay", 48, QRect(316, 191, 314, 190)},
    };
    // The row number is cast to TimerPanel and also indexes panels_, so the rows of defs must
    // follow the order of the enum's values.
    for (int i = 0; i < 4; ++i) {
        auto* p = new CaptionedPanel(defs[i].className, defs[i].caption, defs[i].title,
                                     defs[i].rect.translated(client), this);
        const TimerPanel which = static_cast<TimerPanel>(i);
        // The panel is captured by value because the callback outlives this loop pass. The state
        // is fetched at each drawing, and the load time is read once, so its minutes and seconds
        // belong to the same reading.
        p->drawing = [which] {
            return timerPanelDrawing(which, dryer::dryerState(), dryer::decoderState().previousLoadTime.load());
        };
        panels_[i] = p;
    }
    // Timer index in kTimerDefs, its panel and the button's place in the panel.
    struct ButtonPlace {
        int timer;
        TimerPanel panel;
        QPoint at;
    };
    const ButtonPlace places[5] = {
        {0, TimerPanel::load, QPoint(3, 10)},
        {1, TimerPanel::outOfGrain, QPoint(3, 10)},
        {2, TimerPanel::fan, QPoint(3, 1)},
        {3, TimerPanel::fan, QPoint(3, 80)},
        {4, TimerPanel::unload, QPoint(3, 10)},
    };
    // This loop needs the panels made above, since each button becomes a child of its panel and is
    // placed from that panel's client origin.
    for (const ButtonPlace& place : places) {
        const TimerDef& def = kTimerDefs[place.timer];
        CaptionedPanel* owner = panel(place.panel);
        auto* b = new PictureButton(def.buttonId, def.bitmapEntry, owner);
        b->setText(QStringLiteral("SETUP"));
        b->setGeometry(QRect(place.at + CaptionedPanel::clientOrigin(), QSize(200, 50)));
        // The callback keeps a copy of the index, as the places table is gone once the constructor
        // returns.
        const int timer = place.timer;
        b->onPress = [owner, timer] { editTimerSetpoint(owner, timer); };
    }
    auto* exitButton = new PictureButton(34836, 41, this);
    exitButton->setText(QStringLiteral("SETUP"));
    exitButton->setGeometry(QRect(QPoint(240, 390) + client, QSize(159, 41)));
    exitButton->onPress = [this] { exit(); };
}

PictureButton* TimerSelectWindow::button(int id) const
{
    // The search goes through all levels, so it reaches the buttons inside the panels as well as
    // the exit button. The result is null when no button has that name.
    return findChild<PictureButton*>(screen::controlName(id));
}

void TimerSelectWindow::exit()
{
    // The window hides itself first; the return to the main screen is an optional callback and is
    // skipped when unset.
    hide();
    if (screens::hub().returnToMainScreen)
        screens::hub().returnToMainScreen();
}

void TimerSelectWindow::paintEvent(QPaintEvent*)
{
    // Looking the caption up at each paint keeps the window title and the painted bar on the same
    // text.
    const QString caption = screen::textOr(44, " SELECT TIMER TO MODIFY - 01");
    setWindowTitle(caption);
    QPainter p(this);
    p.fillRect(rect(), black);
    screen::paintCaptionBar(p, width(), caption);
}

} // namespace setup
